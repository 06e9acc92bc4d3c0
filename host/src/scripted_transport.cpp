/*
 * Plays a Modbus slave from memory. Execute logs the request and its unit, lets a failure scripted
 * for that request number decide, then the checks in Refusal, and touches the registers after
 * both. A request that fails changes no register, yet it stays in the log and counts in the
 * numbering.
 */
#include "vhost/scripted_transport.hpp"

#include <modbus.h>

#include <algorithm>
#include <string>

namespace vhost {

namespace {

// What a slave checks before it serves a request, as libmodbus's slave side
// does: the function's register count, then the registers it has.
struct RequestLimit {
  ModbusRequest::Kind kind;
  const char* function;
  int maxCount;
};

constexpr RequestLimit kRequestLimits[] = {
    {ModbusRequest::Kind::ReadHolding, "function 03", MODBUS_MAX_READ_REGISTERS},
    {ModbusRequest::Kind::WriteSingle, "function 06", 1},
    {ModbusRequest::Kind::WriteMultiple, "function 16", MODBUS_MAX_WRITE_REGISTERS},
};

// libmodbus keeps the texts of exception codes from MODBUS_ENOBASE on, so code 2 is looked up as
// MODBUS_ENOBASE + 2.
ExchangeResult ExceptionReply(const RequestLimit& limit, int code) {
  return ExchangeResult::Failure(
      ExchangeResult::Kind::Exception,
      std::string(limit.function) + ": " + modbus_strerror(MODBUS_ENOBASE + code), code);
}

// A request is one frame: a single write carries one value, a multiple
// write as many as its count.
int CountOf(const ModbusRequest& request) {
  return request.kind == ModbusRequest::Kind::WriteSingle ? 1 : request.count;
}

bool ValuesMatchCount(const ModbusRequest& request) {
  return request.kind == ModbusRequest::Kind::ReadHolding ||
         request.values.size() == static_cast<std::size_t>(CountOf(request));
}

}  // namespace

ExchangeResult ScriptedTransport::Refusal(const ModbusRequest& request) const {
  // The search result is used without a test for the end, so a new request kind needs its row in
  // kRequestLimits.
  const RequestLimit& limit =
      *std::find_if(std::begin(kRequestLimits), std::end(kRequestLimits),
                    [&request](const RequestLimit& row) { return row.kind == request.kind; });
  const int count = CountOf(request);
  if (count < 1 || count > limit.maxCount || !ValuesMatchCount(request)) {
    return ExceptionReply(limit, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
  }
  // The sign is tested first, as the cast would turn a negative address into a huge one. With 10
  // registers, address 8 takes a count of 2 but not of 3.
  if (request.address < 0 ||
      static_cast<std::size_t>(request.address) + static_cast<std::size_t>(count) >
          registers.size()) {
    return ExceptionReply(limit, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
  }
  return ExchangeResult::Success();
}

ExchangeResult ScriptedTransport::Execute(const ModbusRequest& request, std::uint16_t* regs) {
  // Taken before the push, so the first request is number 0 in failures_.
  const int index = static_cast<int>(requests.size());
  requests.push_back(request);
  requestUnits.push_back(unit);
  if (auto it = failures_.find(index); it != failures_.end()) return it->second;
  if (ExchangeResult refused = Refusal(request); !refused.ok()) return refused;

  const auto at = static_cast<std::size_t>(request.address);
  switch (request.kind) {
    case ModbusRequest::Kind::ReadHolding:
      std::copy_n(registers.begin() + static_cast<std::ptrdiff_t>(at), request.count, regs);
      break;
    case ModbusRequest::Kind::WriteSingle:
      registers[at] = request.values[0];
      regs[0] = request.values[0];
      break;
    case ModbusRequest::Kind::WriteMultiple:
      std::copy(request.values.begin(), request.values.end(),
                registers.begin() + static_cast<std::ptrdiff_t>(at));
      regs[0] = 16;
      regs[1] = static_cast<std::uint16_t>(request.count);
      break;
  }
  // Overwrites the reply just built, once. A failed request returns earlier and leaves the forced
  // reply waiting for the next success.
  if (!forcedAck_.empty()) {
    std::copy(forcedAck_.begin(), forcedAck_.end(), regs);
    forcedAck_.clear();
  }
  return ExchangeResult::Success();
}

}  // namespace vhost

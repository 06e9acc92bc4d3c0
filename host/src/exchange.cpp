/*
 * Runs a device's queued requests on a transport, one at a time; process_payload may queue the
 * next before the loop looks again.
 */
#include "vhost/exchange.hpp"

#include <iterator>

#include "vhost/device_hooks.hpp"

namespace vhost {

const char* KindName(ExchangeResult::Kind kind) {
  switch (kind) {
    case ExchangeResult::Kind::Ok: return "ok";
    case ExchangeResult::Kind::Timeout: return "timeout";
    case ExchangeResult::Kind::Crc: return "crc";
    case ExchangeResult::Kind::Exception: return "exception";
    case ExchangeResult::Kind::Connection: return "connection";
    case ExchangeResult::Kind::Other: return "other";
  }
  return "other";
}

ExchangeOutcome RunExchange(SPModbus& device, ModbusTransport& transport) {
  ExchangeOutcome outcome;
  while (std::optional<ModbusRequest> request = TakeRequest(device)) {
    ++outcome.requests;
    ExchangeResult result = transport.Execute(*request, std::data(device.rxRegs_));
    if (!result.ok()) {
      outcome.failure = std::move(result);
      device.on_error();
      return outcome;
    }
    // Two bytes a register: a read of 10 gives 20, a single write 2.
    const unsigned int length = static_cast<unsigned int>(2 * request->count);
    if (device.process_payload(device.tab_, length) == 0) {
      outcome.completed = true;
      return outcome;
    }
  }
  // Nothing was left to take: completed stays false, and failure keeps its Ok kind.
  return outcome;
}

}  // namespace vhost

#pragma once
#include <cstdint>
#include <string>

#include "vhost/modbus_request.hpp"

namespace vhost {

// How one exchange on the line ended.
struct ExchangeResult {
  enum class Kind { Ok, Timeout, Crc, Exception, Connection, Other };
  Kind kind = Kind::Ok;
  int exceptionCode = 0;  // Modbus exception code when kind is Exception
  std::string detail;

  bool ok() const { return kind == Kind::Ok; }
  static ExchangeResult Success() { return {}; }
  static ExchangeResult Failure(Kind kind, std::string detail, int code = 0) {
    return {kind, code, std::move(detail)};
  }
};

const char* KindName(ExchangeResult::Kind kind);

// Runs one Modbus request on a line. A read fills regs with the registers
// asked for; a single write puts the echoed value in regs[0]; a multiple
// write puts the function code 16 in regs[0] and the count in regs[1].
class ModbusTransport {
 public:
  virtual ~ModbusTransport() = default;
  virtual ExchangeResult Execute(const ModbusRequest& request, std::uint16_t* regs) = 0;
  // Opens the line, or reopens it after a failure.
  virtual bool Open() { return true; }
  // The unit id later requests go to: several boards share one RS-485 line
  // or one gateway, each under its own id.
  virtual void SelectUnit(int unit) { (void)unit; }
  // Why the last Open() failed.
  virtual std::string OpenError() const { return {}; }
};

}  // namespace vhost

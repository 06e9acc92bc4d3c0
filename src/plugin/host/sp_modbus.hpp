#pragma once
#include <array>
#include <cstdint>
#include <iostream>
#include <optional>
#include <vector>

#include "plugin/host/qzn_spdevice.hpp"

namespace vhost {
// One Modbus master request that a device has queued for the host's line.
struct ModbusRequest {
  enum class Kind { ReadHolding, WriteSingle, WriteMultiple };
  Kind kind = Kind::ReadHolding;
  int address = 0;
  int count = 0;
  std::vector<std::uint16_t> values;
};
}  // namespace vhost

// The host's Modbus master over the device's serial line. A read or write
// queues one request; the host runs it and hands the answer to
// process_payload, or reports a failed exchange through on_error.
class HOST_API SPModbus : public QZNSPDevice {
 public:
  using tab_type = int;
  static constexpr int kMaxRegisters = 125;

  SPModbus();
  ~SPModbus() override;

  int process(unsigned char* bytes, unsigned int length) override;
  virtual int process_payload(tab_type tag, unsigned int length) = 0;
  virtual int on_error() {
    std::cout << "SPModbus get error\n" << std::flush;
    return 0;
  }

  bool InitSetting(const Json::Value& settings) override;

  int modbus_read_registers(int address, int count);
  int modbus_write_register(int address, int value);
  int modbus_write_registers(int address, int count, const unsigned short* values);

  // Stand-in host: the request queued by the last read or write, if any.
  std::optional<vhost::ModbusRequest> TakeRequest();

  tab_type tab_ = 0;
  std::array<std::uint16_t, kMaxRegisters> rxRegs_{};

 protected:
  std::optional<vhost::ModbusRequest> pending_;
};

#pragma once
#include <array>
#include <cstdint>
#include <iostream>

#include "plugin/host/qzn_spdevice.hpp"

// The host's Modbus master over the device's serial line. A read or write
// queues one request; the host runs it and hands the answer to
// process_payload, or reports a failed exchange through on_error.
class HOST_API SPModbus : public QZNSPDevice {
 public:
  using tab_type = int;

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

  tab_type tab_ = 0;
  // Room for the longest answer: a Modbus read returns at most 125 registers.
  std::array<std::uint16_t, 125> rxRegs_{};
};

/*
 * Declares an abstract Modbus layer over QZNSPDevice: a deriving class must supply
 * process_payload(), while on_error() has a default that prints a line, flushes it and returns 0.
 */
#pragma once
#include <iostream>

#include "plugin/host/qzn_spdevice.hpp"

class SPModbus : public QZNSPDevice {
 public:
  // process_payload() and tab_ share this alias, so overrides must keep matching it.
  typedef int tab_type;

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

  // A receive buffer larger than any answer, and this host's own slaveId_
  // and exchangeCount_.
  unsigned short rxRegs_[256] = {};
  unsigned char slaveId_ = 1;
  unsigned int exchangeCount_ = 0;
  tab_type tab_ = 0;
};

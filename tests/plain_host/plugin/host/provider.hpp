#pragma once
#include "plugin/host/sp_modbus.hpp"

#pragma GCC visibility push(default)

class Provider {
 public:
  virtual ~Provider();
  virtual QZNVDevice* create() const = 0;
};

class QZNSPDeviceProvider : public Provider {
 public:
  ~QZNSPDeviceProvider() override;
};

#pragma GCC visibility pop

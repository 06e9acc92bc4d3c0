/*
 * Declares a factory interface for devices; QZNSPDeviceProvider leaves create() pure, so a
 * concrete provider has to derive from it and supply that.
 */
#pragma once
#include "plugin/host/sp_modbus.hpp"

class Provider {
 public:
  virtual ~Provider();
  virtual QZNVDevice* create() const = 0;
};

class QZNSPDeviceProvider : public Provider {
 public:
  ~QZNSPDeviceProvider() override;
};

#pragma once
#include "plugin/host/host_api.hpp"
#include "plugin/host/sp_modbus.hpp"

// The host asks providers for device objects; a plug-in exports its providers
// through get_providers.
class HOST_API Provider {
 public:
  virtual ~Provider();
  virtual QZNVDevice* create() const = 0;
};

class HOST_API QZNSPDeviceProvider : public Provider {
 public:
  ~QZNSPDeviceProvider() override;
};

#pragma once
#include <cstdint>
#include <string>

#include "plugin/host/host_api.hpp"

// The host's view of any device: the first virtual slots of every device.
class HOST_API VDeviceInterface {
 public:
  virtual std::string Get_Value(unsigned int index, const std::string& name) const = 0;
  virtual bool LoadFromCache(const std::string& text) {
    return LoadFromCache(reinterpret_cast<const unsigned char*>(text.data()),
                         static_cast<int>(text.size()));
  }
  virtual bool LoadFromCache(const unsigned char* bytes, int length) = 0;
  virtual std::uint32_t DataId() const { return dataId_; }
  virtual const std::string& DeviceType() const { return model_; }
  virtual int DeviceIoControl(int code, const void* in, int inLen, void* out, int outLen,
                              int& written) = 0;
  virtual void RoundDone() = 0;
  virtual bool UseControllerDb() { return useControllerDb_; }
  virtual ~VDeviceInterface();

 protected:
  // Assigned by the host when it configures the device, before InitSetting.
  std::uint32_t dataId_ = 0;
  std::string model_;
  bool useControllerDb_ = false;
};

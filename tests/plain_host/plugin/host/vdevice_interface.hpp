/*
 * Sets the abstract contract for a device: identity getters read protected members, while values,
 * control calls, cache bytes and the end of a round are left to deriving classes.
 */
#pragma once
#include <cstdint>
#include <string>

class VDeviceInterface {
 public:
  virtual std::string Get_Value(unsigned int index, const std::string& name) const = 0;
  // Passes the string's own buffer and full size, so embedded zero bytes survive. Overriding just
  // one overload hides the other by name.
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
  // Among them this host's own (vendorName_, createdAt_), which the plug-in
  // never sees.
  bool useControllerDb_ = false;
  std::string vendorName_;
  std::string model_;
  std::uint64_t createdAt_ = 0;
  std::uint32_t dataId_ = 0;
};

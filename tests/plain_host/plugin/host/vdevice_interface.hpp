#pragma once
#include <cstdint>
#include <string>

// A host that marks nothing for export: its headers are read with default
// visibility, or a plug-in built with hidden visibility could not bind to
// the host's classes.
#pragma GCC visibility push(default)

class VDeviceInterface {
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
  bool useControllerDb_ = false;
  std::string vendorName_;
  std::string model_;
  std::uint64_t createdAt_ = 0;
  std::uint32_t dataId_ = 0;
};

#pragma GCC visibility pop

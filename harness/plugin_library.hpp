#pragma once
#include <memory>
#include <string>

#include "vhost/plugin_entry.hpp"

// A device plug-in loaded the way the site host loads it: dlopen, then the
// plain entry get_providers. The host symbols the plug-in needs come from
// libvhost.so, which this program links.
class PluginLibrary {
 public:
  static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string& error);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // A new device from the first provider. Devices must be gone before the
  // library is.
  std::unique_ptr<SPModbus> CreateModbusDevice(std::string& error) const;

 private:
  PluginLibrary(void* handle, vhost::ProviderList providers)
      : handle_(handle), providers_(std::move(providers)) {}
  void* handle_;
  vhost::ProviderList providers_;
};

/*
 * Opens a plug-in, takes its provider list and makes devices from the first provider. The object
 * owns the library handle, so code from the plug-in may run only while it lives.
 */
#include "plugin_library.hpp"

#include <dlfcn.h>

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string& error) {
  // RTLD_NOW resolves all functions here, so a missing one fails the load rather than a later
  // call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = "cannot load plug-in: " + std::string(dlerror());
    return nullptr;
  }
  auto entry = reinterpret_cast<vhost::GetProvidersFn>(dlsym(handle, "get_providers"));
  if (entry == nullptr) {
    dlclose(handle);
    error = "cannot load plug-in " + path + ": no get_providers entry";
    return nullptr;
  }
  vhost::ProviderList providers = entry();
  if (providers.empty() || providers.front() == nullptr) {
    dlclose(handle);
    error = "cannot load plug-in " + path + ": get_providers returned no provider";
    return nullptr;
  }
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(handle, std::move(providers)));
}

PluginLibrary::~PluginLibrary() {
  // The providers' destructors are plug-in code and must run before dlclose unmaps it.
  providers_.clear();
  dlclose(handle_);
}

std::unique_ptr<SPModbus> PluginLibrary::CreateModbusDevice(std::string& error) const {
  std::unique_ptr<QZNVDevice> device(providers_.front()->create());
  if (device == nullptr) {
    error = "the plug-in's provider created no device";
    return nullptr;
  }
  // device keeps ownership until the cast has succeeded, so a device of another type is deleted on
  // return.
  auto* modbus = dynamic_cast<SPModbus*>(device.get());
  if (modbus == nullptr) {
    error = "the plug-in's device is not a Modbus device";
    return nullptr;
  }
  device.release();
  return std::unique_ptr<SPModbus>(modbus);
}

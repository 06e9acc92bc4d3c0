#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "plugin/host/provider.hpp"
#include "vhost/exchange.hpp"
#include "vhost/scripted_transport.hpp"

namespace {

struct Library {
  void* handle = dlopen(VENTARO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  ~Library() {
    if (handle) dlclose(handle);
  }
};

TEST(PluginLoad, ProvidersFromThePlainEntryCreateWorkingDevices) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  auto entry = reinterpret_cast<GetProvidersFn>(dlsym(lib.handle, "get_providers"));
  ASSERT_NE(entry, nullptr) << "get_providers is not exported under its plain name";

  ProviderList first = entry();
  ProviderList second = entry();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first[0].get(), second[0].get());

  std::unique_ptr<QZNVDevice> device(first[0]->create());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->DeviceType(), "ventaro");

  auto* modbus = dynamic_cast<SPModbus*>(device.get());
  ASSERT_NE(modbus, nullptr);
  vhost::ScriptedTransport board;
  board.registers[4608] = 0xBEEF;
  modbus->RefreshStatus();
  testing::internal::CaptureStdout();
  const vhost::ExchangeOutcome outcome = vhost::RunExchange(*modbus, board);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(outcome.completed);
  EXPECT_EQ(outcome.requests, 19);
  EXPECT_TRUE(device->dataValid_);
}

}  // namespace

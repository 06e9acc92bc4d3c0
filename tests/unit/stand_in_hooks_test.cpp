// The stand-in host keeps each device's observer, line and queued request in
// a table of its own, keyed by the device. The entries must go with the
// device: one built where a destroyed one lived would otherwise report to the
// old observer, open the old line and run the old queued read.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "plugin/ventaro.hpp"
#include "vhost/device_hooks.hpp"
#include "vhost/host_call.hpp"
#include "vhost/scripted_transport.hpp"

TEST(StandInHooks, ADeviceBuiltWhereADestroyedOneLivedStartsWithoutItsEntries) {
  alignas(ventaro) unsigned char storage[sizeof(ventaro)];
  vhost::CallLog log;
  vhost::ScriptedTransport line;

  ventaro* first = new (storage) ventaro;
  vhost::SetHostObserver(*first, &log);
  vhost::SetLine(*first, &line);
  first->RefreshStatus();
  ASSERT_EQ(log.Names(), (std::vector<std::string>{"RefreshStatus", "modbus_read_registers"}));
  first->~ventaro();

  ventaro* second = new (storage) ventaro;
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  EXPECT_EQ(vhost::HostObserverOf(*second), nullptr);
  EXPECT_EQ(vhost::LineOf(*second), nullptr);
  EXPECT_FALSE(vhost::TakeRequest(*second).has_value());
  second->RefreshStatus();
  EXPECT_EQ(log.calls.size(), 2u) << "the destroyed device's observer heard the new one";
  second->~ventaro();
}

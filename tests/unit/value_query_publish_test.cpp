#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/device_fixture.hpp"

using test_support::DeviceFixture;
using test_support::StdoutCapture;

namespace {

constexpr std::time_t kNow = 1'715'072'585;

// A value query from another host thread can land at any point of the first
// round's completion. The device's clock stands in for that thread: each
// time the completion reads the clock, it asks the device for its status.
struct QueryingClock {
  static inline ventaro* device = nullptr;
  static inline std::vector<std::string> seen;

  static std::time_t Read() {
    if (ventaro* d = std::exchange(device, nullptr)) {
      try {
        d->Get_Value(0, "室外温度");
      } catch (const std::out_of_range& e) {
        seen.emplace_back(e.what());
      }
      device = d;
    }
    return kNow;
  }
};

class FirstRoundQuery : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    QueryingClock::seen.clear();
    QueryingClock::device = device.get();
    device_clock::SetSource(&QueryingClock::Read);
  }
  void TearDown() override {
    QueryingClock::device = nullptr;
    DeviceFixture::TearDown();
  }
};

// Valid data without the time of its round would read as timed out.
TEST_F(FirstRoundQuery, NoQueryFindsValidDataWithoutItsTime) {
  for (const bool fromCache : {false, true}) {
    SCOPED_TRACE(fromCache ? "cache load" : "poll round");
    device = std::make_unique<ventaro>();
    QueryingClock::device = device.get();
    QueryingClock::seen.clear();
    StdoutCapture out;
    ASSERT_TRUE(fromCache ? device->LoadFromCache(std::string(243, '\x01')) : RunRound());
    out.Take();
    ASSERT_FALSE(QueryingClock::seen.empty());
    for (const std::string& status : QueryingClock::seen) {
      EXPECT_TRUE(status == "数据未就绪" || status == "不支持变量") << status;
    }
  }
}

}  // namespace

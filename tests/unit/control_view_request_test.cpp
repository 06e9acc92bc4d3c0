/*
 * Asks the device for its view in two forms: code 801 copies dataView_ as JSON text, and 803 hands
 * out the address of dataView_ itself. Both set written to the size needed even when they refuse,
 * so a caller can ask once with too little room and again with enough. The text is made under
 * viewMutex_ and kept until a later round builds the view again. Neither request reaches the host.
 */
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "support/device_fixture.hpp"

using test_support::DeviceFixture;

namespace {

constexpr char kUntouched = '#';

class ViewRequest : public DeviceFixture {
 protected:
  // Completes a round and brings the view up to date with it, then gives
  // the view members of its own: no later request in the same round
  // rebuilds it.
  void PrepareView() {
    ASSERT_TRUE(RunRound());
    device->GenJsonData();
    device->dataView_["运行模式"] = "自动";
    device->dataView_["室内温度"] = 21.5;
    device->dataView_["AlertArray"]["滤网寿命告警"] = false;
    // Drops the calls made by the round, so a later check for an empty log speaks of the requests
    // alone.
    log.Clear();
  }

  int Request(int code, int outLen) {
    return device->DeviceIoControl(code, nullptr, 0, out.data(), outLen, written);
  }

  std::string OutText(std::size_t n) const { return std::string(out.begin(), out.begin() + n); }
  bool OutUntouched() const {
    return std::all_of(out.begin(), out.end(), [](char c) { return c == kUntouched; });
  }

  std::vector<char> out = std::vector<char>(65536, kUntouched);
  int written = -5;
};

TEST_F(ViewRequest, TextIsCopiedOnlyWhenItFitsWhole) {
  PrepareView();
  // A length of 0 serves as the size query: the call fails, yet written holds the length to ask
  // with next.
  EXPECT_EQ(Request(801, 0), -1);
  const std::string text = Json::FastWriter().write(device->dataView_);
  ASSERT_EQ(written, static_cast<int>(text.size()));
  // The one line break ends the text and counts towards its length; no zero byte follows it, as
  // the untouched byte after the copy shows.
  EXPECT_EQ(text.find('\n'), text.size() - 1);

  const int length = written;
  written = -5;
  EXPECT_EQ(Request(801, length), 0);
  EXPECT_EQ(written, length);
  EXPECT_EQ(OutText(text.size()), text);
  EXPECT_EQ(out[text.size()], kUntouched);

  out.assign(out.size(), kUntouched);
  written = -5;
  // One byte too few means no copy at all, not a shortened text.
  EXPECT_EQ(Request(801, length - 1), -1);
  EXPECT_EQ(written, length);
  EXPECT_TRUE(OutUntouched());

  written = -5;
  EXPECT_EQ(device->DeviceIoControl(801, nullptr, 0, nullptr, length, written), -1);
  EXPECT_EQ(written, length);
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(ViewRequest, AFreshDeviceGivesTheTextOfItsCurrentView) {
  EXPECT_EQ(Request(801, static_cast<int>(out.size())), 0);
  const std::string text = Json::FastWriter().write(device->dataView_);
  EXPECT_EQ(written, static_cast<int>(text.size()));
  EXPECT_EQ(OutText(text.size()), text);
}

TEST_F(ViewRequest, TextIsWrittenUnderTheViewLock) {
  std::unique_lock<std::mutex> held(device->viewMutex_);
  std::future<int> result =
      std::async(std::launch::async, [this] { return Request(801, static_cast<int>(out.size())); });
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  // The lock must be released before get(), which would otherwise wait forever for the blocked
  // request.
  held.unlock();
  EXPECT_EQ(result.get(), 0);
}

// The text is kept from the first 801 after a build and handed out again,
// byte for byte, until the next round's build; a mode-1 round adds the
// configured labels the view lacks after its build, and the text shows them.
TEST_F(ViewRequest, TextIsKeptUntilTheNextBuildAndShowsWhatTheRoundAdded) {
  device->aiSignalMap_["配置的模拟量"] = {"AI0000001X", "配置的模拟量"};
  ASSERT_TRUE(RunRound());
  ASSERT_EQ(Request(801, static_cast<int>(out.size())), 0);
  const std::string first = OutText(static_cast<std::size_t>(written));
  Json::Value shown;
  ASSERT_TRUE(Json::Reader().parse(first, shown));
  // Membership is tested first because operator[] on a non-const Json::Value adds a missing member
  // as null, which would make isNull() true by itself.
  EXPECT_TRUE(shown.isMember("配置的模拟量") && shown["配置的模拟量"].isNull());
  EXPECT_TRUE(first == Json::FastWriter().write(device->dataView_));

  // A new register value alone changes nothing in the text; after the next round 250 shows up as
  // 25.0.
  SetRegister(19, 250);
  out.assign(out.size(), kUntouched);
  ASSERT_EQ(Request(801, static_cast<int>(out.size())), 0);
  EXPECT_TRUE(OutText(static_cast<std::size_t>(written)) == first);

  ASSERT_TRUE(RunRound());
  ASSERT_EQ(Request(801, static_cast<int>(out.size())), 0);
  const std::string next = OutText(static_cast<std::size_t>(written));
  ASSERT_TRUE(Json::Reader().parse(next, shown));
  EXPECT_EQ(shown["室外温度"].asDouble(), 25.0);
  EXPECT_TRUE(next == Json::FastWriter().write(device->dataView_));
}

TEST_F(ViewRequest, PointerNeedsRoomForAnAddress) {
  PrepareView();
  device->tab_ = 206;
  device->writeResult_ = 3;
  constexpr int kPointer = static_cast<int>(sizeof(Json::Value*));
  // A length of -1 has to be compared as a signed number: converted to size_t it would look like
  // ample room.
  for (int outLen : {-1, 0, 3, kPointer - 1}) {
    written = -5;
    EXPECT_EQ(Request(803, outLen), -1) << "outLen " << outLen;
    EXPECT_EQ(written, kPointer);
    EXPECT_TRUE(OutUntouched());
  }
  written = -5;
  EXPECT_EQ(device->DeviceIoControl(803, nullptr, 0, nullptr, kPointer, written), -1);
  EXPECT_EQ(written, kPointer);

  for (int outLen : {kPointer, 16}) {
    out.assign(out.size(), kUntouched);
    EXPECT_EQ(Request(803, outLen), 0) << "outLen " << outLen;
    EXPECT_EQ(written, kPointer);
    Json::Value* view = nullptr;
    // The buffer receives the address, not the view's contents, and the comparison shows that it
    // points at the device's own member and not at a copy.
    std::memcpy(&view, out.data(), sizeof view);
    EXPECT_EQ(view, &device->dataView_);
    EXPECT_EQ(out[sizeof view], kUntouched);
  }
  EXPECT_EQ(device->tab_, 206);
  EXPECT_EQ(device->writeResult_, 3);
  EXPECT_TRUE(log.calls.empty());
}

}  // namespace

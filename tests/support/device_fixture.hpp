#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "acquisition/block_plan.hpp"
#include "plugin/device_clock.hpp"
#include "plugin/ventaro.hpp"
#include "vhost/device_hooks.hpp"
#include "vhost/exchange.hpp"
#include "vhost/host_call.hpp"
#include "vhost/scripted_transport.hpp"

namespace test_support {

// A virtual wall clock for the device: tests set and step it, and every
// device test starts it at the same moment.
struct VirtualClock {
  static constexpr std::time_t kStart = 1'700'000'000;  // 2023-11-14, a plausible site date
  static inline std::time_t now = kStart;
  static std::time_t Read() { return now; }
};

// One ventaro device wired to a call log and an in-memory board.
class DeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualClock::now = VirtualClock::kStart;
    device_clock::SetSource(&VirtualClock::Read);
    device = std::make_unique<ventaro>();
    vhost::SetHostObserver(*device, &log);
  }
  void TearDown() override { device_clock::SetSource(nullptr); }

  void SetRegister(int reg, std::uint16_t value) {
    board.registers[static_cast<std::size_t>(reg)] = value;
  }

  // Runs one poll round against the board; true when it completed.
  bool RunRound() {
    device->RefreshStatus();
    return vhost::RunExchange(*device, board).completed;
  }

  // The record's word of a polled register; a register no block reads has
  // no place in the record and fails the test.
  std::uint16_t RecordRegister(int reg) const {
    const int offset = acquisition::RegisterOffset(reg);
    if (offset < 0) {
      ADD_FAILURE() << "register " << reg << " is not in the block plan";
      return 0;
    }
    return RecordWord(device->data_, offset);
  }

  vhost::CallLog log;
  vhost::ScriptedTransport board;
  std::unique_ptr<ventaro> device;
};

// Collects what the device writes to standard output while it lives.
class StdoutCapture {
 public:
  StdoutCapture() { ::testing::internal::CaptureStdout(); }
  std::string Take() { return ::testing::internal::GetCapturedStdout(); }
};

// The record's time stamp, field by field. The year is read out by value: the
// stamp is packed, and where the record lies in the device depends on the
// host's members before it.
inline void ExpectStamp(const ttime& stamp, int year, int month, int day, int hour, int minute,
                        int second) {
  const int stampYear = stamp.year;
  EXPECT_EQ(stampYear, year);
  EXPECT_EQ(stamp.month, month);
  EXPECT_EQ(stamp.day, day);
  EXPECT_EQ(stamp.hour, hour);
  EXPECT_EQ(stamp.minute, minute);
  EXPECT_EQ(stamp.second, second);
}

template <class T>
const T& ArgAs(const vhost::HostCall& call, std::size_t index) {
  return std::get<T>(call.args.at(index));
}

}  // namespace test_support

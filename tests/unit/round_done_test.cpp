/*
 * Runs RoundDone() on a device whose view builder and alarm rules are replaced, to check the end
 * of a round on its own. The round stamps and sends the record, runs the alarm rules, then in mode
 * 1 or 5 rebuilds the view and checks it under the view lock, and last passes the queued rule
 * values on and saves the history. Mode 1 goes through the analog signals, mode 5 through four
 * threshold tables. Observers stand in for the host: one logs calls, one probes the lock and one
 * throws.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plugin/host_member.hpp"
#include "support/device_fixture.hpp"
#include "vhost/device_hooks.hpp"

using test_support::ArgAs;
using test_support::DeviceFixture;
using test_support::StdoutCapture;
using test_support::VirtualClock;

namespace {

// A device whose data view holds chosen values, so round completion is seen
// apart from the view builder. It notes its own two steps in the call log.
class ViewedDevice : public ventaro {
 public:
  // Merges nextView into dataView_ label by label, so labels from earlier rounds stay. It takes
  // the view lock itself, which is why the round must call it before locking; if the lock is
  // taken, the view is left as it was and viewLockWasFree tells the test.
  void GenJsonData() override {
    Note("GenJsonData");
    viewLockWasFree = viewMutex_.try_lock();
    if (!viewLockWasFree) return;
    for (const std::string& label : nextView.getMemberNames()) dataView_[label] = nextView[label];
    viewMutex_.unlock();
  }
  // Lets a test act at the exact point where the alarm rules run, after the round has reset its
  // alarm state and before the view is rebuilt.
  void RunCheckThreshold() override {
    Note("RunCheckThreshold");
    if (alarmRules) alarmRules(*this);
  }

  Json::Value nextView;
  std::function<void(ViewedDevice&)> alarmRules;
  bool viewLockWasFree = false;

 private:
  void Note(const char* step) {
    // A device without an observer gets no note, and the step still runs.
    if (vhost::HostObserver* observer = vhost::HostObserverOf(*this)) {
      observer->OnHostCall(vhost::HostCall{step, {}});
    }
  }
};

// Sees, at every host call, whether another thread could take the view lock.
class ViewLockProbe : public vhost::HostObserver {
 public:
  // Must come before the probe is installed, since the first host call already uses the pointer.
  // The mutex stays the device's and must outlive the probing.
  void Watch(std::mutex& m) { mutex_ = &m; }
  void OnHostCall(const vhost::HostCall& call) override {
    bool held = false;
    // The attempt needs a thread of its own: the calling thread may hold the lock, and try_lock on
    // a std::mutex one already owns is undefined. The join makes the result complete before it is
    // read.
    std::thread([&] {
      if (mutex_->try_lock()) {
        mutex_->unlock();
      } else {
        held = true;
      }
    }).join();
    seen.emplace_back(call.name, held);
  }
  std::vector<std::pair<std::string, bool>> seen;

 private:
  std::mutex* mutex_ = nullptr;
};

// A host whose checks fail.
class ThrowingHost : public vhost::HostObserver {
 public:
  void OnHostCall(const vhost::HostCall& call) override {
    // Just the calls made under the view lock throw, so the round gets as far as holding it.
    if (call.name == "CheckThreshold" || call.name == "CheckThresholdBool") {
      throw std::runtime_error("host check failed");
    }
  }
};

class RoundDone : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    auto owned = std::make_unique<ViewedDevice>();
    // The raw pointer is taken before ownership moves to device; it serves to reach the members
    // that ventaro lacks and is valid while device keeps this object.
    viewed = owned.get();
    device = std::move(owned);
    // The observer belongs to one device, so the replacement has to be given the log again.
    vhost::SetHostObserver(*device, &log);
  }

  // Completes one round with its diagnostic output kept apart.
  std::string Complete() {
    StdoutCapture out;
    try {
      device->RoundDone();
    } catch (...) {
      out.Take();
      // The error passes on unchanged, so tests can still expect its type.
      throw;
    }
    return out.Take();
  }

  // Puts the calls special to a mode between those that every completed round makes, in their
  // fixed order.
  static std::vector<std::string> Framed(std::vector<std::string> middle) {
    std::vector<std::string> names{"SendSP", "Reset", "RunCheckThreshold"};
    names.insert(names.end(), middle.begin(), middle.end());
    names.push_back("DoBatchCheckThreshold");
    names.push_back("SaveDeviceHistory");
    return names;
  }

  ViewedDevice* viewed = nullptr;
  ViewLockProbe probe;
  ThrowingHost throwingHost;
};

TEST_F(RoundDone, ModeOneChecksEveryNumericAnalogSignalUnderItsDerivedId) {
  device->aiSignalMap_ = {
      {"室外温度", {"ABCDEFGHIJ", "室外温度名"}},
      {"室内温度", {"0123456789AB", "室内温度名"}},
      {"室外湿度", {"HUMIDITY01", "室外湿度名"}},
      // Missing too, between two the view has: 室内温度 < 室内湿度 < 室外温度.
      {"室内湿度", {"HUMIDITY02", "室内湿度名"}},
  };
  viewed->nextView["室外温度"] = 25.5;
  viewed->nextView["室内温度"] = -3;
  // The settings sit under the derived id, but the report goes out under the signal's own id: the
  // round copies them from the one to the other before it decides on a report. 室内温度 has no
  // settings under either id and so gets no report.
  device->aoSettingMap_["ABC6EFGH1J"] = QZNVDevice::BAOSetting{};
  device->aoSettingMap_["ABC6EFGH1J"].periodEnabled = true;

  EXPECT_EQ(Complete(), "rvSize is 2\n");
  EXPECT_TRUE(viewed->viewLockWasFree);
  // Byte order of the labels: 室内 (E5 86 85) before 室外 (E5 A4 96).
  EXPECT_EQ(log.Names(),
            Framed({"GenJsonData", "CheckThreshold", "CheckThreshold", "CheckAOReport"}));
  const auto checks = log.Named("CheckThreshold");
  // The derived id replaces the fourth character with 6 and the ninth with 1: 0123456789AB becomes
  // 0126456719AB, and ABCDEFGHIJ becomes ABC6EFGH1J.
  EXPECT_EQ(ArgAs<std::string>(*checks[0], 0), "0126456719AB");
  EXPECT_EQ(ArgAs<std::string>(*checks[0], 1), "室内温度名");
  EXPECT_EQ(ArgAs<float>(*checks[0], 2), -3.0f);
  EXPECT_EQ(ArgAs<std::int64_t>(*checks[0], 3), 1);
  EXPECT_EQ(ArgAs<std::string>(*checks[1], 0), "ABC6EFGH1J");
  EXPECT_EQ(ArgAs<std::string>(*checks[1], 1), "室外温度名");
  EXPECT_EQ(ArgAs<float>(*checks[1], 2), 25.5f);
  const vhost::HostCall& report = *log.Named("CheckAOReport")[0];
  EXPECT_EQ(ArgAs<std::string>(report, 0), "ABCDEFGHIJ");
  EXPECT_EQ(ArgAs<float>(report, 1), 25.5f);
  // Each threshold check queues one rule value, the report none; the batch gets the count and the
  // queue is emptied afterwards.
  EXPECT_EQ(ArgAs<std::int64_t>(*log.Named("DoBatchCheckThreshold")[0], 0), 2);
  EXPECT_TRUE(device->ruleValues_.empty());

  // The labels the view lacked are now in it, as null, and stay.
  for (const char* missing : {"室外湿度", "室内湿度"}) {
    // Membership is tested first because operator[] would itself insert a missing label as null
    // and let the next check pass.
    ASSERT_TRUE(device->dataView_.isMember(missing)) << missing;
    EXPECT_TRUE(device->dataView_[missing].isNull()) << missing;
  }
}

// A definition file may name a label whose value is text (a state) or the
// alarm object: such a signal gets no checks, the others still do, and the
// round reaches the history.
TEST_F(RoundDone, ModeOneSkipsLabelsWhoseValueIsNotANumber) {
  device->aiSignalMap_ = {
      {"运行模式", {"MODE000001", "运行模式"}}, {"AlertArray", {"ALERT00001", "告警"}},
      {"列表", {"LIST000001", "列表"}},         {"开关", {"FLAG000001", "开关"}},
      {"室外温度", {"ABCDEFGHIJ", "室外温度"}},
  };
  viewed->nextView["运行模式"] = "自动";
  viewed->nextView["AlertArray"]["新风1故障"] = true;
  viewed->nextView["列表"].append(1.0);
  // A boolean does not count as a number here, although it could be converted to one.
  viewed->nextView["开关"] = true;
  viewed->nextView["室外温度"] = 19.5;

  EXPECT_EQ(Complete(), "rvSize is 1\n");
  EXPECT_EQ(log.Names(), Framed({"GenJsonData", "CheckThreshold"}));
  EXPECT_EQ(ArgAs<std::string>(*log.Named("CheckThreshold")[0], 0), "ABC6EFGH1J");
}

// The derived id needs a fourth and a ninth character. A shorter id gets no
// threshold check; its report check runs on its own settings alone.
TEST_F(RoundDone, ModeOneSignalIdsTooShortForTheDerivedIdAreOnlyReported) {
  device->aiSignalMap_ = {
      {"a", {"", "空号"}},
      {"b", {"ABC", "三位"}},
      {"c", {"ABCDEFGH", "八位"}},
      {"d", {"ABCDEFGHI", "九位"}},
  };
  for (const char* label : {"a", "b", "c", "d"}) viewed->nextView[label] = 1.0;
  device->aoSettingMap_["ABC"].periodEnabled = true;
  device->aoSettingMap_["ABC6EFGH1"] = QZNVDevice::BAOSetting{};

  EXPECT_EQ(Complete(), "rvSize is 1\n");
  ASSERT_EQ(log.Names(), Framed({"GenJsonData", "CheckAOReport", "CheckThreshold"}));
  const vhost::HostCall& report = *log.Named("CheckAOReport")[0];
  EXPECT_EQ(ArgAs<std::string>(report, 0), "ABC");
  EXPECT_EQ(ArgAs<float>(report, 1), 1.0f);
  EXPECT_EQ(ArgAs<std::string>(*log.Named("CheckThreshold")[0], 0), "ABC6EFGH1");
  // Only the nine-character id took a copy of its derived id's settings;
  // the short ones made none.
  std::vector<std::string> rules;
  for (const auto& entry : device->aoSettingMap_) rules.push_back(entry.first);
  // Listed in byte order, where the digit 6 comes before the letter D.
  EXPECT_EQ(rules, (std::vector<std::string>{"ABC", "ABC6EFGH1", "ABCDEFGHI"}));
}

TEST_F(RoundDone, ModeFiveEvaluatesTheFourTablesInOrder) {
  device->b_mode_ = 5;
  device->aiSignalMap_ = {{"室外温度", {"ABCDEFGHIJ", "室外温度"}}};
  viewed->nextView["室外温度"] = 26.7;
  viewed->nextView["室内温度"] = 9.0;
  viewed->nextView["运行模式"] = "自动";
  // One label may stand in several tables, each with its own alarm id, limits and state: 26.7
  // stays below 30 here but exceeds 25 in the second table.
  device->upThresholdMap_ = {{"室外温度", ThresholdEntry{"T1001", 30, 28, false, 2}}};
  device->up2ThresholdMap_ = {{"室外温度", ThresholdEntry{"T1002", 25, 24, false, 3}}};
  // The missing label here and the text value in the fourth table yield no call, which leaves
  // three.
  device->lowThresholdMap_ = {{"室内温度", ThresholdEntry{"T2003", 10, 12, false, 1}},
                              {"缺失", ThresholdEntry{"T3003", 10, 12, false, 1}}};
  device->low2ThresholdMap_ = {{"运行模式", ThresholdEntry{"T4004", 10, 12, false, 1}}};

  EXPECT_EQ(Complete(), "rvSize is 3\n");
  EXPECT_TRUE(viewed->viewLockWasFree);
  EXPECT_EQ(log.Names(), Framed({"GenJsonData", "CheckThresholdBool", "CheckThresholdBool",
                                 "CheckThresholdBool"}));
  const struct {
    int level;
    const char* label;
    const char* alarmId;
    const char* value;
    const char* message;
    bool active;
  } expected[] = {
      {2, "室外温度", "T1001", "26.7000008", "", false},
      {3, "室外温度", "T1002", "26.7000008", "当前值26.7000008高于阈值:25", true},
      {1, "室内温度", "T2003", "9", "当前值9低于阈值:10", true},
  };
  const auto calls = log.Named("CheckThresholdBool");
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ArgAs<std::int64_t>(*calls[i], 0), expected[i].level);
    EXPECT_EQ(ArgAs<std::string>(*calls[i], 1), expected[i].label);
    EXPECT_EQ(ArgAs<std::string>(*calls[i], 2), expected[i].alarmId);
    EXPECT_EQ(ArgAs<std::string>(*calls[i], 3), expected[i].value);
    EXPECT_EQ(ArgAs<std::string>(*calls[i], 4), expected[i].message);
    EXPECT_EQ(ArgAs<bool>(*calls[i], 5), expected[i].active);
    EXPECT_EQ(ArgAs<std::int64_t>(*calls[i], 6), 1);
  }
  // The raised state is written back to the table, as the next round needs it to tell a standing
  // alarm from a new one.
  EXPECT_TRUE(std::get<3>(device->up2ThresholdMap_.at("室外温度")));
  EXPECT_TRUE(device->alarmFlag_);
  EXPECT_TRUE(device->ruleValues_.empty());
}

TEST_F(RoundDone, OtherModesNeitherRebuildTheViewNorCheck) {
  device->aiSignalMap_ = {{"室外温度", {"ABCDEFGHIJ", "室外温度"}}};
  // The entry starts raised and the value is above the limit, so a check in these modes would show
  // as a call or in the alarm flag.
  device->upThresholdMap_ = {{"室外温度", ThresholdEntry{"T1001", 30, 28, true, 2}}};
  viewed->nextView["室外温度"] = 31.0;
  for (int mode : {3, 0, 2, 4, 6, -1}) {
    SCOPED_TRACE(mode);
    log.Clear();
    device->b_mode_ = mode;
    EXPECT_EQ(Complete(), "rvSize is 0\n");
    EXPECT_EQ(log.Names(), Framed({}));
    EXPECT_TRUE(device->dataView_.isNull());
    EXPECT_FALSE(device->alarmFlag_);
  }
  // The state outlives rounds that do not evaluate it, although the alarm flag is cleared.
  EXPECT_TRUE(std::get<3>(device->upThresholdMap_.at("室外温度")));
}

TEST_F(RoundDone, AlarmFlagAndRuleQueue) {
  const struct {
    const char* what;
    bool flagBefore;
    bool setInRules;
    std::vector<bool> queued;
    bool flagAfter;
  } cases[] = {
      {"a flag left from before is cleared", true, false, {}, false},
      {"a flag set by the alarm rules stays", false, true, {}, true},
      {"the batch result sets it", false, false, {false, true}, true},
      {"nothing in alarm", true, false, {false, false, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    device->alarmFlag_ = c.flagBefore;
    device->alarmSeq_ = 7;
    // The flag must be cleared and the sequence set back to 1 before the rules run, or whatever
    // they set would be lost. The batch step afterwards can raise the flag but not clear it: one
    // alarm among the queued values is enough.
    viewed->alarmRules = [&c](ViewedDevice& d) {
      EXPECT_FALSE(d.alarmFlag_);
      EXPECT_EQ(d.alarmSeq_, 1);
      if (c.setInRules) d.alarmFlag_ = true;
      for (bool alarm : c.queued) {
        rule_value rule;
        rule.alarm = alarm;
        d.ruleValues_.push_back(rule);
      }
    };
    EXPECT_EQ(Complete(), "rvSize is " + std::to_string(c.queued.size()) + "\n");
    EXPECT_EQ(device->alarmFlag_, c.flagAfter);
    EXPECT_TRUE(device->ruleValues_.empty());
    EXPECT_EQ(ArgAs<std::int64_t>(*log.Named("DoBatchCheckThreshold")[0], 0),
              static_cast<std::int64_t>(c.queued.size()));
  }
}

TEST_F(RoundDone, TheViewLockIsHeldExactlyAroundTheChecks) {
  device->aiSignalMap_ = {{"室外温度", {"ABCDEFGHIJ", "室外温度"}}};
  // Without settings under the derived id, the signal's own settings stand and the report still
  // runs.
  device->aoSettingMap_["ABCDEFGHIJ"].periodEnabled = true;
  device->upThresholdMap_ = {{"室外温度", ThresholdEntry{"T1001", 30, 28, false, 2}}};
  viewed->nextView["室外温度"] = 31.0;
  probe.Watch(device->viewMutex_);
  vhost::SetHostObserver(*device, &probe);
  using Seen = std::vector<std::pair<std::string, bool>>;
  // GenJsonData is noted before it tries the lock, so false here means that the round itself was
  // not holding it.
  const Seen framing{
      {"SendSP", false}, {"Reset", false}, {"RunCheckThreshold", false}, {"GenJsonData", false}};
  const struct {
    int mode;
    Seen checks;
  } cases[] = {
      {1, {{"CheckThreshold", true}, {"CheckAOReport", true}}},
      {5, {{"CheckThresholdBool", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    probe.seen.clear();
    device->b_mode_ = c.mode;
    Complete();
    Seen expected = framing;
    expected.insert(expected.end(), c.checks.begin(), c.checks.end());
    expected.emplace_back("DoBatchCheckThreshold", false);
    expected.emplace_back("SaveDeviceHistory", false);
    EXPECT_EQ(probe.seen, expected);
  }
}

TEST_F(RoundDone, AnErrorDuringTheChecksReleasesTheViewLock) {
  device->aiSignalMap_ = {{"室外温度", {"ABCDEFGHIJ", "室外温度"}}};
  device->upThresholdMap_ = {{"室外温度", ThresholdEntry{"T1001", 30, 28, false, 2}}};
  viewed->nextView["室外温度"] = 31.0;
  vhost::SetHostObserver(*device, &throwingHost);
  for (int mode : {1, 5}) {
    SCOPED_TRACE(mode);
    device->b_mode_ = mode;
    EXPECT_THROW(Complete(), std::runtime_error);
    // Unlocked again at once, as the second mode needs the lock free.
    ASSERT_TRUE(device->viewMutex_.try_lock());
    device->viewMutex_.unlock();
  }
}

// A clock value that has no local time stops the round before anything is
// handed over; the data already counts as valid.
TEST_F(RoundDone, ALocalTimeFailureStopsTheRoundAtTheClock) {
  if (sizeof(std::time_t) < 8) {
    GTEST_SKIP() << "every 32-bit clock value has a local time";
  }
  const std::time_t saved = VirtualClock::now;
  // This many seconds reach some 292 billion years ahead, more than the int year of std::tm can
  // hold, so the conversion fails.
  VirtualClock::now = std::numeric_limits<std::time_t>::max();
  EXPECT_THROW(Complete(), std::runtime_error);
  // The clock is shared by all tests, so it is put back before the checks.
  VirtualClock::now = saved;
  EXPECT_TRUE(LoadHostMember(device->dataValid_));
  // Still unset, which places the failure between marking the data valid and storing the round
  // time.
  EXPECT_TRUE(LoadHostMember(device->roundTime_).is_not_a_date_time());
  EXPECT_TRUE(log.calls.empty());
}

}  // namespace

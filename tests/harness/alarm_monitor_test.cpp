/*
 * Checks the JSON event lines that an AlarmMonitor prints for alarm reports, analog values and
 * finished rounds. The fixture makes the monitor the observer of a ventaro device, so each report
 * travels from a host call through the monitor and a LinePrinter into a memory stream. The helpers
 * return just the text that one call added to that stream. The monitor keeps its state between
 * calls, so the order of the calls within a test is part of what is tested.
 */
#include "alarm_monitor.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "plugin/ventaro.hpp"
#include "vhost/device_hooks.hpp"

namespace {

// The monitor behind the stand-in host's operations, so the calls carry the
// argument kinds the host records for a device.
class AlarmMonitorTest : public ::testing::Test {
 protected:
  // The clock is a function that returns the fixed text "T", which lets the tests compare whole
  // lines. Only one signal gets a label; another signal's value report shows null in its place.
  AlarmMonitorTest()
      : out_(open_memstream(&buffer_, &size_)),
        printer_(out_),
        monitor_(printer_, {}, [] { return std::string("T"); }) {
    monitor_.SetSignalLabels({{"T00300000001", "室外温度"}});
    vhost::SetHostObserver(host_, &monitor_);
  }
  // The stream is closed before the buffer is freed, because closing may still write to the buffer
  // and update buffer_. Memory from open_memstream belongs to the caller.
  ~AlarmMonitorTest() override {
    std::fclose(out_);
    std::free(buffer_);
  }

  // What the monitor printed for one report.
  std::string Report(int level, const std::string& a, const std::string& id, const std::string& b,
                     const std::string& c, bool alarm, unsigned short seq = 1) {
    // buffer_ and size_ are only up to date after a flush, hence one before the call and one after
    // it. The buffer can move as it grows, so only the old size is remembered, not a pointer: with
    // 100 bytes before and 180 after, the result is the last 80.
    std::fflush(out_);
    const std::size_t before = size_;
    host_.CheckThresholdBool(level, a, id, b, c, alarm, seq);
    std::fflush(out_);
    return std::string(buffer_ + before, size_ - before);
  }

  std::string ValueReport(const std::string& signalId, float value) {
    std::fflush(out_);
    const std::size_t before = size_;
    // The qualified name calls the base class's own CheckAOReport, even if the device class has
    // one of the same name.
    host_.QZNVDevice::CheckAOReport(signalId, value);
    std::fflush(out_);
    return std::string(buffer_ + before, size_ - before);
  }

  // What the monitor printed after a round.
  std::string AfterRound(bool completed) {
    std::fflush(out_);
    const std::size_t before = size_;
    // The reason is passed for completed rounds too, but the expected lines show it only in the
    // offline event.
    monitor_.AfterRound(completed, "timeout: no reply");
    std::fflush(out_);
    return std::string(buffer_ + before, size_ - before);
  }

  const AlarmTracker& Tracker() const { return monitor_.Tracker(); }
  AlarmMonitor& Monitor() { return monitor_; }

 private:
  // Members are built in this order: the stream needs the addresses of buffer_ and size_, the
  // printer needs the stream and the monitor needs the printer. host_ comes last and so is
  // destroyed first, while the monitor that observes it still exists.
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* out_;
  LinePrinter printer_;
  AlarmMonitor monitor_;
  ventaro host_;
};

TEST_F(AlarmMonitorTest, ABuiltInAlarmBitRaisesOnceAndClearsOnce) {
  const std::string label = "外部急停";
  const std::string id = "A00500000004";
  struct Step {
    bool bit;
    std::string printed;
  };
  // A built-in bit brings no value of its own, so the event shows "1" for a raise and "0" for a
  // clear. Repeats of the same state print nothing, which leaves two lines for six reports.
  const Step steps[] = {
      {false, ""},  // never raised: no event
      {false, ""},
      {true,
       "{\"time\":\"T\",\"event\":\"raise\",\"label\":\"外部急停\",\"id\":\"A00500000004\","
       "\"level\":2,"
       "\"value\":\"1\",\"message\":\"外部急停\"}\n"},
      {true, ""},
      {false,
       "{\"time\":\"T\",\"event\":\"clear\",\"label\":\"外部急停\",\"id\":\"A00500000004\","
       "\"level\":2,"
       "\"value\":\"0\",\"message\":\"外部急停\"}\n"},
      {false, ""},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    // The shape of a built-in bit: the id is passed twice, then the label twice.
    EXPECT_EQ(Report(2, id, id, label, label, steps[i].bit, 4), steps[i].printed) << "step " << i;
    EXPECT_EQ(Tracker().InAlarm(id), steps[i].bit) << "step " << i;
  }
}

TEST_F(AlarmMonitorTest, AThresholdAlarmShowsItsLabelValueAndMessage) {
  const std::string label = "室外温度";
  const std::string id = "T00300000001001";
  // A first report that is already in alarm is a raise.
  EXPECT_EQ(Report(2, label, id, "31", "当前值31高于阈值:30", true),
            "{\"time\":\"T\",\"event\":\"raise\",\"label\":\"室外温度\",\"id\":\"T00300000001001\","
            "\"level\":2,"
            "\"value\":\"31\",\"message\":\"当前值31高于阈值:30\"}\n");
  // Still in alarm, so nothing is printed although the value moved from 31 to 29. The monitor goes
  // by the alarm flag and does not compare the value with the limit named in the message.
  EXPECT_EQ(Report(2, label, id, "29", "当前值29高于阈值:30", true), "");
  EXPECT_EQ(Report(2, label, id, "27", "", false),
            "{\"time\":\"T\",\"event\":\"clear\",\"label\":\"室外温度\",\"id\":\"T00300000001001\","
            "\"level\":2,"
            "\"value\":\"27\",\"message\":\"\"}\n");
}

TEST_F(AlarmMonitorTest, StatesAreKeptPerAlarmIdAndLabelsFollowTheArgumentShape) {
  // One label under two limits: two alarms, each with its own state.
  EXPECT_NE(Report(3, "PM2.5 实测浓度", "T18001", "80", "当前值80高于阈值:75", true), "");
  // The first alarm under this label is raised already, yet this report prints no clear, because
  // T18002 itself was never raised.
  EXPECT_EQ(Report(2, "PM2.5 实测浓度", "T18002", "80", "", false), "");
  EXPECT_TRUE(Tracker().InAlarm("T18001"));
  EXPECT_FALSE(Tracker().InAlarm("T18002"));

  // A limit whose id equals its label still shows the value as its value.
  EXPECT_EQ(Report(1, "X1", "X1", "31", "当前值31高于阈值:30", true),
            "{\"time\":\"T\",\"event\":\"raise\",\"label\":\"X1\",\"id\":\"X1\",\"level\":1,"
            "\"value\":\"31\","
            "\"message\":\"当前值31高于阈值:30\"}\n");
}

TEST_F(AlarmMonitorTest, AnalogValueReportsShowTheSignalAndValue) {
  // 25.3f widened to a double is about 25.2999992, so the value has to be printed with the
  // precision of a float to come out as 25.3. In the same way 180.0f appears as 180, without a
  // decimal point.
  EXPECT_EQ(ValueReport("T00300000001", 25.3f),
            "{\"time\":\"T\",\"event\":\"report\",\"label\":\"室外温度\",\"id\":\"T00300000001\","
            "\"value\":25.3}\n");
  EXPECT_EQ(ValueReport("T00300000018", 180.0f),
            "{\"time\":\"T\",\"event\":\"report\",\"label\":null,\"id\":\"T00300000018\",\"value\":"
            "180}\n");
  EXPECT_EQ(ValueReport("T00300000016", -1.5f),
            "{\"time\":\"T\",\"event\":\"report\",\"label\":null,\"id\":\"T00300000016\",\"value\":"
            "-1.5}\n");
}

TEST_F(AlarmMonitorTest, StatesFromHistoryAreStaleUntilALiveRoundConfirmsOrClearsThem) {
  const std::string stop = "A00500000004";
  const std::string fire = "A00500000005";
  // Alarms raised between BeginHistoryLoad and EndHistoryLoad are marked stale and carry the time
  // given here as "recorded".
  Monitor().BeginHistoryLoad("2026-12-18T20:16:11+08:00");
  EXPECT_EQ(Report(2, stop, stop, "外部急停", "外部急停", true),
            "{\"time\":\"T\",\"event\":\"raise\",\"label\":\"外部急停\",\"id\":\"A00500000004\","
            "\"level\":2,\"value\":\"1\",\"message\":\"外部急停\",\"stale\":true,"
            "\"recorded\":\"2026-12-18T20:16:11+08:00\"}\n");
  EXPECT_NE(Report(2, fire, fire, "外部消防", "外部消防", true).find("\"stale\":true"),
            std::string::npos);
  Monitor().EndHistoryLoad();

  // A failed round settles nothing; the live round clears one and confirms
  // the other once.
  Monitor().AfterRound(false, "timeout: x");
  EXPECT_EQ(Report(2, stop, stop, "外部急停", "外部急停", false),
            "{\"time\":\"T\",\"event\":\"clear\",\"label\":\"外部急停\",\"id\":\"A00500000004\","
            "\"level\":2,\"value\":\"0\",\"message\":\"外部急停\"}\n");
  // The live report agrees with the stale state and prints nothing yet. The confirm event comes
  // once the round has completed, and a further completed round does not repeat it.
  EXPECT_EQ(Report(2, fire, fire, "外部消防", "外部消防", true), "");
  EXPECT_EQ(AfterRound(true),
            "{\"time\":\"T\",\"event\":\"confirm\",\"label\":\"外部消防\",\"id\":\"A00500000005\","
            "\"level\":2,\"value\":\"1\",\"message\":\"外部消防\"}\n");
  EXPECT_EQ(AfterRound(true), "");
}

TEST_F(AlarmMonitorTest, TheBoardGoesOfflineAtTheFirstFailedRoundAfterACompletedOne) {
  // Failures before any completed round: the board was never seen online.
  EXPECT_EQ(AfterRound(false), "");
  // The first completed round makes the board known as online without an event; "online" is
  // printed only after an "offline".
  EXPECT_EQ(AfterRound(true), "");
  EXPECT_EQ(AfterRound(false),
            "{\"time\":\"T\",\"event\":\"offline\",\"reason\":\"timeout: no reply\"}\n");
  EXPECT_EQ(AfterRound(false), "");
  EXPECT_EQ(AfterRound(true), "{\"time\":\"T\",\"event\":\"online\"}\n");
  EXPECT_EQ(AfterRound(true), "");
}

}  // namespace

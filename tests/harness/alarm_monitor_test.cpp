#include "alarm_monitor.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "plugin/ventaro.hpp"

namespace {

// The monitor behind the stand-in host's operations, so the calls carry the
// argument kinds the host records for a device.
class AlarmMonitorTest : public ::testing::Test {
 protected:
  AlarmMonitorTest() : out_(open_memstream(&buffer_, &size_)), printer_(out_), monitor_(printer_) {
    host_.SetHostObserver(&monitor_);
  }
  ~AlarmMonitorTest() override {
    std::fclose(out_);
    std::free(buffer_);
  }

  // What the monitor printed for one report.
  std::string Report(int level, const std::string& a, const std::string& id, const std::string& b,
                     const std::string& c, bool alarm, unsigned short seq = 1) {
    std::fflush(out_);
    const std::size_t before = size_;
    host_.CheckThresholdBool(level, a, id, b, c, alarm, seq);
    std::fflush(out_);
    return std::string(buffer_ + before, size_ - before);
  }

  std::string ValueReport(const std::string& signalId, float value) {
    std::fflush(out_);
    const std::size_t before = size_;
    host_.QZNVDevice::CheckAOReport(signalId, value);
    std::fflush(out_);
    return std::string(buffer_ + before, size_ - before);
  }

  const AlarmTracker& Tracker() const { return monitor_.Tracker(); }

 private:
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
  const Step steps[] = {
      {false, ""},  // never raised: no event
      {false, ""},
      {true,
       "{\"event\":\"raise\",\"label\":\"外部急停\",\"id\":\"A00500000004\",\"level\":2,"
       "\"value\":\"1\",\"message\":\"外部急停\"}\n"},
      {true, ""},
      {false,
       "{\"event\":\"clear\",\"label\":\"外部急停\",\"id\":\"A00500000004\",\"level\":2,"
       "\"value\":\"0\",\"message\":\"外部急停\"}\n"},
      {false, ""},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(Report(2, id, id, label, label, steps[i].bit, 4), steps[i].printed) << "step " << i;
    EXPECT_EQ(Tracker().InAlarm(id), steps[i].bit) << "step " << i;
  }
}

TEST_F(AlarmMonitorTest, AThresholdAlarmShowsItsLabelValueAndMessage) {
  const std::string label = "室外温度";
  const std::string id = "T00300000001001";
  // A first report that is already in alarm is a raise.
  EXPECT_EQ(Report(2, label, id, "31", "当前值31高于阈值:30", true),
            "{\"event\":\"raise\",\"label\":\"室外温度\",\"id\":\"T00300000001001\",\"level\":2,"
            "\"value\":\"31\",\"message\":\"当前值31高于阈值:30\"}\n");
  EXPECT_EQ(Report(2, label, id, "29", "当前值29高于阈值:30", true), "");
  EXPECT_EQ(Report(2, label, id, "27", "", false),
            "{\"event\":\"clear\",\"label\":\"室外温度\",\"id\":\"T00300000001001\",\"level\":2,"
            "\"value\":\"27\",\"message\":\"\"}\n");
}

TEST_F(AlarmMonitorTest, StatesAreKeptPerAlarmIdAndLabelsFollowTheArgumentShape) {
  // One label under two limits: two alarms, each with its own state.
  EXPECT_NE(Report(3, "PM2.5 实测浓度", "T18001", "80", "当前值80高于阈值:75", true), "");
  EXPECT_EQ(Report(2, "PM2.5 实测浓度", "T18002", "80", "", false), "");
  EXPECT_TRUE(Tracker().InAlarm("T18001"));
  EXPECT_FALSE(Tracker().InAlarm("T18002"));

  // A limit whose id equals its label still shows the value as its value.
  EXPECT_EQ(Report(1, "X1", "X1", "31", "当前值31高于阈值:30", true),
            "{\"event\":\"raise\",\"label\":\"X1\",\"id\":\"X1\",\"level\":1,\"value\":\"31\","
            "\"message\":\"当前值31高于阈值:30\"}\n");
}

TEST_F(AlarmMonitorTest, AnalogValueReportsShowTheSignalAndValue) {
  EXPECT_EQ(ValueReport("T00300000001", 25.3f),
            "{\"event\":\"report\",\"id\":\"T00300000001\",\"value\":25.3}\n");
  EXPECT_EQ(ValueReport("T00300000018", 180.0f),
            "{\"event\":\"report\",\"id\":\"T00300000018\",\"value\":180}\n");
  EXPECT_EQ(ValueReport("T00300000016", -1.5f),
            "{\"event\":\"report\",\"id\":\"T00300000016\",\"value\":-1.5}\n");
}

}  // namespace

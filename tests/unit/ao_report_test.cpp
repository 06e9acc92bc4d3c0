/*
 * Checks when an analog value is due for a report, at two levels. The ReportCriteria tests call
 * ReportDue() with a rule, a value and a time, and so need no device. The AOReport tests go
 * through the device's CheckAOReport(), which finds the rule in aoSettingMap_, falls back to a
 * second id, calls the host and stores the new time and value. Both levels build their rules with
 * the same three helpers, and the device tests take the time from VirtualClock.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

#include "alarm/report_criteria.hpp"
#include "support/device_fixture.hpp"

using test_support::ArgAs;
using test_support::DeviceFixture;
using test_support::VirtualClock;
using Rule = QZNVDevice::BAOSetting;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Equal to VirtualClock::kStart, so in a device test that leaves the clock alone no time has
// passed since the last report.
constexpr std::time_t kLastReport = 1'700'000'000;

// The period stays off, so the time passed to ReportDue() cannot make this rule due.
Rule Absolute(float delta, float last) {
  Rule r;
  r.absEnabled = true;
  r.absDelta = delta;
  r.lastReportValue = last;
  r.lastReportTime = kLastReport;
  return r;
}

// The delta is a percentage of the last value: 10 on 50 gives a band from 45 to 55.
Rule Percentage(float delta, float last) {
  Rule r;
  r.pctEnabled = true;
  r.pctDelta = delta;
  r.lastReportValue = last;
  r.lastReportTime = kLastReport;
  return r;
}

// The value criteria stay off, so time alone decides. Passing 0 as the last time stands for a
// signal that has never been reported.
Rule Period(float minutes, std::uint32_t last = kLastReport) {
  Rule r;
  r.periodEnabled = true;
  r.periodMinutes = minutes;
  r.lastReportTime = last;
  r.lastReportValue = 20;
  return r;
}

// Landing exactly on an edge is not due. The values 0.5, 19.5, 20 and 20.5 are exact in a float,
// so the edge cases involve no rounding. For a last value of -10, a signed ten percent is -1,
// which puts the upper edge at -11 and the lower at -9: every number is beyond one of them, and
// the cases expect a report even for -10 itself. NaN fails every ordered comparison, so it is
// never due by value.
TEST(ReportCriteria, EachCriterionAtItsStrictBoundary) {
  const struct {
    const char* what;
    Rule rule;
    float value;
    std::time_t now;
    bool due;
  } cases[] = {
      {"abs: at upper band edge", Absolute(0.5f, 20), 20.5f, kLastReport, false},
      {"abs: beyond upper edge", Absolute(0.5f, 20), 20.6f, kLastReport, true},
      {"abs: at lower band edge", Absolute(0.5f, 20), 19.5f, kLastReport, false},
      {"abs: beyond lower edge", Absolute(0.5f, 20), 19.4f, kLastReport, true},
      {"abs: NaN value", Absolute(0.5f, 20), kNaN, kLastReport, false},
      {"pct: at 55", Percentage(10, 50), 55, kLastReport, false},
      {"pct: at 45", Percentage(10, 50), 45, kLastReport, false},
      {"pct: 55.1", Percentage(10, 50), 55.1f, kLastReport, true},
      {"pct: 44.9", Percentage(10, 50), 44.9f, kLastReport, true},
      {"pct: NaN value", Percentage(10, 50), kNaN, kLastReport, false},
      {"pct: negative last, same value", Percentage(10, -10), -10, kLastReport, true},
      {"pct: negative last, zero", Percentage(10, -10), 0, kLastReport, true},
      {"pct: negative last, far below", Percentage(10, -10), -1000, kLastReport, true},
      {"pct: negative last, NaN value", Percentage(10, -10), kNaN, kLastReport, false},
      {"period: never reported", Period(5, 0), 20, kLastReport, true},
      {"period: exactly 300 s", Period(5), 20, kLastReport + 300, false},
      {"period: 301 s", Period(5), 20, kLastReport + 301, true},
      {"period: half a minute, 30 s", Period(0.5f), 20, kLastReport + 30, false},
      {"period: half a minute, 31 s", Period(0.5f), 20, kLastReport + 31, true},
      {"period: 0.1 min is just over 6 s", Period(0.1f), 20, kLastReport + 6, false},
      {"period: 0.1 min, 7 s", Period(0.1f), 20, kLastReport + 7, true},
      {"period: NaN value still reported", Period(5), kNaN, kLastReport + 301, true},
      {"period: disabled", Rule{}, 20, kLastReport + 100000, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ReportDue(c.rule, c.value, c.now), c.due) << c.what;
}

// The period is counted in whole seconds however odd the configured minutes.
TEST(ReportCriteria, UnusualPeriodsAreConvertedSoundly) {
  // Converting NaN or an out-of-range float to an integer is undefined in C++, so these periods
  // need care before they meet the clock. A negative period works as an offset: -1 minute is -60
  // s, so 0 s elapsed is already more than that, while -61 s is not.
  const struct {
    const char* what;
    float minutes;
    std::time_t now;
    bool due;
  } cases[] = {
      {"NaN never runs out", kNaN, kLastReport + 100'000'000, false},
      {"-NaN never runs out", -kNaN, kLastReport + 100'000'000, false},
      {"infinite never runs out", kInf, kLastReport + 100'000'000, false},
      {"huge never runs out", 1e30f, kLastReport + 100'000'000, false},
      // Far ahead, and still a clock value where time_t is 32 bits (2038).
      {"largest float never runs out", std::numeric_limits<float>::max(),
       std::numeric_limits<std::int32_t>::max(), false},
      {"zero: due a second later", 0, kLastReport + 1, true},
      {"zero: not at the same second", 0, kLastReport, false},
      {"negative: due at once", -1, kLastReport, true},
      {"negative: not 61 s before", -1, kLastReport - 61, false},
      {"minus infinity: always due", -kInf, 0, true},
      {"huge negative: always due", -1e30f, 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReportDue(Period(c.minutes), 20, c.now), c.due) << c.what;
  }
}

// The ids have equal length and differ in their fourth and ninth characters, so they are separate
// map keys. CheckAOReport() takes the fallback first and the signal second.
class AOReport : public DeviceFixture {
 protected:
  static constexpr const char* kSignal = "ABCDEFGHIJ";
  static constexpr const char* kFallback = "ABC6EFGH1J";
};

TEST_F(AOReport, NoRulesAtAll) {
  EXPECT_FALSE(device->CheckAOReport(kFallback, kSignal, 20));
  EXPECT_TRUE(log.calls.empty());
  EXPECT_TRUE(device->aoSettingMap_.empty());
}

// A lookup with operator[] would insert a default rule for a missing id; the size check catches
// that.
TEST_F(AOReport, NoRuleForEitherIdCreatesNothing) {
  device->aoSettingMap_["OTHER"] = Period(5, 0);
  EXPECT_FALSE(device->CheckAOReport(kFallback, kSignal, 20));
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(device->aoSettingMap_.size(), 1u);
}

TEST_F(AOReport, FirstCallCopiesTheFallbackRuleAndReportsFromTheCopy) {
  // The value 20.25 used below lies inside 19.5 to 20.5, so the absolute criterion stays quiet and
  // only the period, counted from time 0, can cause the report.
  Rule fallback = Absolute(0.5f, 20);
  // Set while pctEnabled stays false, to show that the copy carries settings of a disabled
  // criterion too.
  fallback.pctDelta = 7;
  fallback.periodEnabled = true;
  fallback.periodMinutes = 5;
  fallback.lastReportTime = 0;
  device->aoSettingMap_[kFallback] = fallback;
  VirtualClock::now = kLastReport;

  EXPECT_TRUE(device->CheckAOReport(kFallback, kSignal, 20.25f));
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0].name, "CheckAOReport");
  // The host call carries the signal's own id and the value, not the fallback id.
  EXPECT_EQ(ArgAs<std::string>(log.calls[0], 0), kSignal);
  EXPECT_EQ(ArgAs<float>(log.calls[0], 1), 20.25f);

  const Rule& own = device->aoSettingMap_.at(kSignal);
  EXPECT_TRUE(own.absEnabled);
  EXPECT_EQ(own.absDelta, 0.5f);
  EXPECT_FALSE(own.pctEnabled);
  EXPECT_EQ(own.pctDelta, 7);
  EXPECT_TRUE(own.periodEnabled);
  EXPECT_EQ(own.periodMinutes, 5);
  EXPECT_EQ(own.lastReportTime, static_cast<std::uint32_t>(kLastReport));
  EXPECT_EQ(own.lastReportValue, 20.25f);

  // The fallback must stay untouched, because another signal may still copy it as its starting
  // rule.
  const Rule& kept = device->aoSettingMap_.at(kFallback);
  EXPECT_EQ(kept.lastReportTime, 0u);
  EXPECT_EQ(kept.lastReportValue, 20);

  // The same value a round later: measured against the signal's own entry.
  log.Clear();
  VirtualClock::now = kLastReport + 10;
  // The fallback's time is still 0, so judging by it would report again; false means that the
  // signal's own entry, 10 s old, was used.
  EXPECT_FALSE(device->CheckAOReport(kFallback, kSignal, 20.25f));
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(device->aoSettingMap_.at(kFallback).lastReportTime, 0u);
  EXPECT_EQ(device->aoSettingMap_.at(kSignal).lastReportTime,
            static_cast<std::uint32_t>(kLastReport));
}

// The value sits on the edge of the signal's own band, so that rule stays silent, while the
// fallback's period has long run out and would report.
TEST_F(AOReport, TheSignalsOwnRuleWinsOverTheFallback) {
  device->aoSettingMap_[kFallback] = Period(5, 0);
  device->aoSettingMap_[kSignal] = Absolute(0.5f, 20);
  EXPECT_FALSE(device->CheckAOReport(kFallback, kSignal, 20.5f));
  EXPECT_TRUE(log.calls.empty());
}

// The copy is made on lookup, before and regardless of whether a report is due.
TEST_F(AOReport, ARuleWithEveryCriterionOffIsCopiedButNeverReports) {
  device->aoSettingMap_[kFallback] = Rule{};
  EXPECT_FALSE(device->CheckAOReport(kFallback, kSignal, 1e9f));
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(device->aoSettingMap_.count(kSignal), 1u);
}

// At present-day clock values a float only has a 128-second grain: the period
// must still run out at its whole second.
TEST_F(AOReport, ThePeriodRunsOutAtItsSecondAndRestartsWithTheReport) {
  device->aoSettingMap_[kSignal] = Period(5);
  VirtualClock::now = kLastReport + 300;
  EXPECT_FALSE(device->CheckAOReport(kFallback, kSignal, 20));
  VirtualClock::now = kLastReport + 301;
  EXPECT_TRUE(device->CheckAOReport(kFallback, kSignal, 20));
  EXPECT_EQ(device->aoSettingMap_.at(kSignal).lastReportTime,
            static_cast<std::uint32_t>(kLastReport + 301));
  // The period now counts from the report at 301: 601 is exactly 300 s later and not yet due, 602
  // is.
  VirtualClock::now = kLastReport + 601;
  EXPECT_FALSE(device->CheckAOReport(kFallback, kSignal, 20));
  VirtualClock::now = kLastReport + 602;
  EXPECT_TRUE(device->CheckAOReport(kFallback, kSignal, 20));
  EXPECT_EQ(log.Named("CheckAOReport").size(), 2u);
}

// Each report moves the band. From 20, 20.4 is inside and 20.8 is outside; from 20.8 the band is
// 20.3 to 21.3, so 20.4 is inside again and 21.4 is outside. The repeated 21.4 then equals the
// last reported value.
TEST_F(AOReport, ChangesAreMeasuredAgainstTheLastReportedValue) {
  device->aoSettingMap_[kSignal] = Absolute(0.5f, 20);
  const struct {
    float value;
    bool reported;
  } rounds[] = {{20.4f, false}, {20.8f, true}, {20.4f, false}, {21.4f, true}, {21.4f, false}};
  for (const auto& r : rounds) {
    EXPECT_EQ(device->CheckAOReport(kFallback, kSignal, r.value), r.reported) << r.value;
  }
  EXPECT_EQ(device->aoSettingMap_.at(kSignal).lastReportValue, 21.4f);
}

}  // namespace

/*
 * Checks how bits in the board's registers become alarm reports to the host. Each test puts ids
 * into alarmSignalIdMap_, sets registers, and runs a poll round; RoundReports() then turns the
 * logged CheckThresholdBool calls into Report values in call order. Expectations come from
 * kBoardAlarmBits, whose order also fixes the order of reports and sequence numbers. The last test
 * compares the same round's reports with the device's data view.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/alarm_bits.hpp"
#include "support/device_fixture.hpp"

using test_support::AlarmBit;
using test_support::ArgAs;
using test_support::kBoardAlarmBits;

namespace {

// What one CheckThresholdBool call carried.
struct Report {
  // The integers are 64 bits wide because ArgAs() must name the exact type that the call log
  // holds.
  std::int64_t level;
  std::string signalId;
  std::string alarmId;
  std::string valueText;
  std::string message;
  bool alarm;
  std::int64_t seq;
  bool operator==(const Report& o) const {
    return level == o.level && signalId == o.signalId && alarmId == o.alarmId &&
           valueText == o.valueText && message == o.message && alarm == o.alarm && seq == o.seq;
  }
};

// Lets GoogleTest print a mismatch as readable fields.
std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << "{" << r.level << ", " << r.signalId << ", " << r.alarmId << ", " << r.valueText
            << ", " << r.message << ", " << r.alarm << ", " << r.seq << "}";
}

class BuiltinAlarmRules : public test_support::DeviceFixture {
 protected:
  // Ids follow the table position, from id1 to id28, so a report's id tells which rule sent it.
  void ConfigureAll() {
    for (std::size_t i = 0; i < kBoardAlarmBits.size(); ++i) {
      device->alarmSignalIdMap_[kBoardAlarmBits[i].label] = "id" + std::to_string(i + 1);
    }
  }

  std::vector<Report> RoundReports() {
    // Without clearing, reports of earlier rounds would be counted again.
    log.Clear();
    EXPECT_TRUE(RunRound());
    std::vector<Report> reports;
    for (const vhost::HostCall* c : log.Named("CheckThresholdBool")) {
      reports.push_back({ArgAs<std::int64_t>(*c, 0), ArgAs<std::string>(*c, 1),
                         ArgAs<std::string>(*c, 2), ArgAs<std::string>(*c, 3),
                         ArgAs<std::string>(*c, 4), ArgAs<bool>(*c, 5),
                         ArgAs<std::int64_t>(*c, 6)});
    }
    return reports;
  }
};

// The bits of one board state that the alarm rules and the view read.
struct BoardState {
  const char* what;
  std::vector<std::pair<int, std::uint16_t>> registers;
};

TEST_F(BuiltinAlarmRules, OnlyModeOneReports) {
  ConfigureAll();
  // Every bit of this register is set, so silence can come only from the mode.
  SetRegister(17, 0xFFFF);
  for (std::int32_t mode : {0, 3, 5, -1}) {
    device->b_mode_ = mode;
    EXPECT_TRUE(RoundReports().empty()) << "mode " << mode;
    // Even a silent round must leave the sequence at 1, the number that the first report would
    // take.
    EXPECT_EQ(device->alarmSeq_, 1) << "mode " << mode;
  }
}

TEST_F(BuiltinAlarmRules, NoIdsNoReports) {
  // This label is not in kBoardAlarmBits, so its id has no rule to attach to.
  device->alarmSignalIdMap_["不在板上的告警"] = "id9";
  EXPECT_TRUE(RoundReports().empty());
}

TEST_F(BuiltinAlarmRules, OnlyConfiguredRulesReportAndTakeASequenceNumber) {
  device->alarmSignalIdMap_["外部急停"] = "0416001";
  // An empty id counts as not configured. This rule stands between the other two in board order,
  // yet the later one still gets number 2.
  device->alarmSignalIdMap_["外部消防"] = "";
  device->alarmSignalIdMap_["滤网堵塞告警"] = "0416002";
  // Labels the board does not have, before, between and after its own and
  // differing from one only by what follows it, are passed over.
  for (const char* foreign : {"", "外部急", "外部急停 ", "滤网堵塞告警2", "\xef\xbf\xbf"}) {
    device->alarmSignalIdMap_[foreign] = "0416999";
  }
  // 0x0010 is bit 4, the first configured alarm; the other one reads bit 9 of register 18.
  SetRegister(17, 0x0010);
  SetRegister(18, 0x0000);
  const std::vector<Report> expected = {
      {2, "0416001", "0416001", "外部急停", "外部急停", true, 1},
      {2, "0416002", "0416002", "滤网堵塞告警", "滤网堵塞告警", false, 2},
  };
  EXPECT_EQ(RoundReports(), expected);
  // Two reports used 1 and 2, leaving 3 as the next number; the following round starts again from
  // 1.
  EXPECT_EQ(device->alarmSeq_, 3);

  // The same state next round: the same reports again.
  EXPECT_EQ(RoundReports(), expected);

  // Both alarms flip: 0xFFEF sets all but bit 4, and 0x0200 is bit 9 alone.
  SetRegister(17, 0xFFEF);
  SetRegister(18, 0x0200);
  const std::vector<Report> reports = RoundReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_FALSE(reports[0].alarm);
  EXPECT_TRUE(reports[1].alarm);
}

TEST_F(BuiltinAlarmRules, AllRulesReportInOrderEachOnItsOwnBit) {
  ConfigureAll();
  for (const AlarmBit& target : kBoardAlarmBits) {
    SCOPED_TRACE(target.label);
    // The previous target may sit in another register, so all of them are cleared before one bit
    // is set.
    for (const AlarmBit& a : kBoardAlarmBits) SetRegister(a.reg, 0);
    SetRegister(target.reg, static_cast<std::uint16_t>(1U << target.bit));
    const std::vector<Report> reports = RoundReports();
    ASSERT_EQ(reports.size(), 28u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
      const AlarmBit& a = kBoardAlarmBits[i];
      const std::string id = "id" + std::to_string(i + 1);
      // Both loops refer to elements of the same array, so comparing addresses marks exactly one
      // report as active.
      EXPECT_EQ(reports[i], (Report{2, id, id, a.label, a.label, &a == &target,
                                    static_cast<std::int64_t>(i + 1)}));
    }
  }
}

// Alarms seldom come alone: a sensor fault brings the linkage alarms with
// it. With many bits set in one round, each rule reports its own bit, and the
// host's alarm and the view's flags of that round agree on every alarm.
TEST_F(BuiltinAlarmRules, SeveralBitsAtOnceAgreeWithTheViewOfTheSameRound) {
  ConfigureAll();
  // Bits without a rule are set as well, such as the low four of 0x004F, and must not affect any
  // report. Between the second and third states every listed bit changes: 0x2011 and 0xDFEE, for
  // example, are complements.
  const BoardState states[] = {
      {"every bit",
       {{17, 0xFFFF},
        {18, 0xFFFF},
        {41, 0xFFFF},
        {259, 0xFFFF},
        {515, 0xFFFF},
        {771, 0xFFFF},
        {1027, 0xFFFF},
        {1283, 0xFFFF}}},
      {"some of each register",
       {{17, 0x2011},
        {18, 0x2202},
        {41, 0x0015},
        {259, 0x0040},
        {515, 0x0000},
        {771, 0x0000},
        {1027, 0x0000},
        {1283, 0x004F}}},
      {"the others",
       {{17, 0xDFEE},
        {18, 0xDDFD},
        {41, 0xFFEA},
        {259, 0xFFBF},
        {515, 0xFFFF},
        {771, 0x0040},
        {1027, 0x0040},
        {1283, 0x0000}}},
      {"neighbouring bits",
       {{17, 0x0003},
        {18, 0x0C00},
        {41, 0x0018},
        {259, 0x0000},
        {515, 0x0040},
        {771, 0x0040},
        {1027, 0x0000},
        {1283, 0x0000}}},
  };
  for (const BoardState& state : states) {
    SCOPED_TRACE(state.what);
    // Each state lists all eight registers of the table, so nothing carries over from the state
    // before.
    for (const auto& [reg, value] : state.registers) SetRegister(reg, value);
    const std::vector<Report> reports = RoundReports();
    // No GenJsonData() call comes first: the round itself must have built the view.
    const Json::Value& view = device->dataView_;
    ASSERT_EQ(reports.size(), kBoardAlarmBits.size());
    int present = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      const AlarmBit& a = kBoardAlarmBits[i];
      SCOPED_TRACE(a.label);
      const bool expected = ((board.registers[static_cast<std::size_t>(a.reg)] >> a.bit) & 1U) != 0;
      present += expected ? 1 : 0;
      EXPECT_EQ(reports[i].valueText, a.label);
      EXPECT_EQ(reports[i].alarm, expected);
      // A label missing from the view reads as false, which an inactive alarm would match; the
      // text check below catches that, as a missing entry gives an empty string.
      EXPECT_EQ(view["AlertArray"][a.label].asBool(), reports[i].alarm);
      EXPECT_EQ(view[a.label].asString(), reports[i].alarm ? "告警" : "正常");
    }
    // Guards the premise of several alarms at once; the last state, for instance, has eight.
    EXPECT_GT(present, 1);
  }
}

}  // namespace

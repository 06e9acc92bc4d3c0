/*
 * Feeds values through CheckSignalThresholdMap() and checks the alarm state and the host call that
 * come out. Each table entry carries an alarm id, a limit, a recovery value, its current state and
 * a level; the view supplies the number. The state is kept in the table between calls, so the
 * result depends on earlier values as well as the present one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/device_fixture.hpp"

using test_support::ArgAs;
using test_support::DeviceFixture;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One round: the value put in the view, and the text, state and message the host call must then
// carry.
struct Step {
  float value;
  const char* valueText;
  bool active;
  const char* message;
};

class ThresholdEvaluation : public DeviceFixture {
 protected:
  // Runs one round per step against a one-entry table for 室外温度, and
  // checks every argument of the host call each round produces.
  void RunSteps(bool isUpper, float threshold, float recover, const std::vector<Step>& steps) {
    // Built once outside the loop, so the state of one step is the start of the next; the order of
    // the steps matters.
    ThresholdTable table{{"室外温度", ThresholdEntry{"X1001", threshold, recover, false, 2}}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE("round " + std::to_string(i) + ", value " + steps[i].valueText);
      log.Clear();
      // Stored as a double, which holds a float exactly; no digits change on the way.
      device->dataView_["室外温度"] = steps[i].value;
      device->CheckSignalThresholdMap(table, isUpper);
      ASSERT_EQ(log.calls.size(), 1u);
      const vhost::HostCall& call = log.calls[0];
      EXPECT_EQ(call.name, "CheckThresholdBool");
      EXPECT_EQ(ArgAs<std::int64_t>(call, 0), 2);
      EXPECT_EQ(ArgAs<std::string>(call, 1), "室外温度");
      EXPECT_EQ(ArgAs<std::string>(call, 2), "X1001");
      EXPECT_EQ(ArgAs<std::string>(call, 3), steps[i].valueText);
      EXPECT_EQ(ArgAs<std::string>(call, 4), steps[i].message);
      EXPECT_EQ(ArgAs<bool>(call, 5), steps[i].active);
      EXPECT_EQ(ArgAs<std::int64_t>(call, 6), 1);
      EXPECT_EQ(std::get<3>(table.at("室外温度")), steps[i].active);
    }
  }
};

// Raised at 30 or more and cleared at 28 or less; in between the state holds. So 29 gives no alarm
// in the first step but keeps the one raised by 30 in the third.
TEST_F(ThresholdEvaluation, UpperLimitRaisesAtThresholdAndClearsAtRecovery) {
  RunSteps(true, 30, 28,
           {{29, "29", false, ""},
            {30, "30", true, "当前值30高于阈值:30"},
            {29, "29", true, "当前值29高于阈值:30"},
            {28.5f, "28.5", true, "当前值28.5高于阈值:30"},
            {28, "28", false, ""},
            {31, "31", true, "当前值31高于阈值:30"}});
}

// The mirror case: raised at 10 or less, cleared at 12 or more, so 11.5 keeps an alarm that 11 did
// not raise.
TEST_F(ThresholdEvaluation, LowerLimitRaisesAtThresholdAndClearsAtRecovery) {
  RunSteps(false, 10, 12,
           {{11, "11", false, ""},
            {10, "10", true, "当前值10低于阈值:10"},
            {11.5f, "11.5", true, "当前值11.5低于阈值:10"},
            {12, "12", false, ""},
            {9.99f, "9.98999977", true, "当前值9.98999977低于阈值:10"}});
}

// Comparisons with NaN are false, so neither limit is met and the state carries over. The host is
// still called, with the text nan.
TEST_F(ThresholdEvaluation, NanNeitherRaisesNorClears) {
  RunSteps(true, 30, 28,
           {{kNaN, "nan", false, ""},
            {31, "31", true, "当前值31高于阈值:30"},
            {kNaN, "nan", true, "当前值nan高于阈值:30"},
            {27, "27", false, ""}});
  RunSteps(false, 10, 12,
           {{kNaN, "nan", false, ""},
            {9, "9", true, "当前值9低于阈值:10"},
            {kNaN, "nan", true, "当前值nan低于阈值:10"},
            {13, "13", false, ""}});
}

TEST_F(ThresholdEvaluation, NumbersAreQuotedAsTheirSinglePrecisionValues) {
  RunSteps(true, 30.1f, 28,
           {{26.7f, "26.7000008", false, ""}, {31, "31", true, "当前值31高于阈值:30.1000004"}});
}

TEST_F(ThresholdEvaluation, EntriesWithoutANumberInTheViewAreSkippedAndKeepTheirState) {
  // Text is not parsed, even when it spells a number above the limit.
  device->dataView_["文本"] = "31";
  device->dataView_["空值"] = Json::Value();
  device->dataView_["对象"] = Json::Value(Json::objectValue);
  device->dataView_["数组"] = Json::Value(Json::arrayValue);
  device->dataView_["整数"] = 31;
  ThresholdTable table;
  for (const char* label : {"文本", "空值", "对象", "数组", "缺失", "整数"}) {
    // Entries start raised, so one wrongly cleared for lack of a number would show.
    table[label] = ThresholdEntry{"A001", 30, 28, true, 1};
  }
  device->CheckSignalThresholdMap(table, true);
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(ArgAs<std::string>(log.calls[0], 1), "整数");
  EXPECT_EQ(ArgAs<std::string>(log.calls[0], 3), "31");
  for (const auto& [label, entry] : table) EXPECT_TRUE(std::get<3>(entry)) << label;
}

TEST_F(ThresholdEvaluation, NoCallsForAnEmptyTableOrAViewThatIsNotBuiltYet) {
  ThresholdTable empty;
  device->dataView_["室外温度"] = 31.0;
  device->CheckSignalThresholdMap(empty, true);
  device->dataView_ = Json::Value();
  ThresholdTable table{{"室外温度", ThresholdEntry{"A001", 30, 28, false, 1}}};
  device->CheckSignalThresholdMap(table, true);
  EXPECT_TRUE(log.calls.empty());
  // Looking up a label must not turn the null view into an object.
  EXPECT_TRUE(device->dataView_.isNull());
}

TEST_F(ThresholdEvaluation, EntriesAreReportedInKeyOrder) {
  device->dataView_["b"] = 1.0;
  device->dataView_["a"] = 2.0;
  device->dataView_["室外温度"] = 3.0;
  // Keys go in byte order, a and b before the UTF-8 label, whatever the order here. With a lower
  // limit of 0, none of these positive values raises an alarm, yet each entry is reported.
  ThresholdTable table{{"室外温度", ThresholdEntry{"T3", 0, 0, false, 1}},
                       {"b", ThresholdEntry{"T2", 0, 0, false, 1}},
                       {"a", ThresholdEntry{"T1", 0, 0, false, 1}}};
  device->CheckSignalThresholdMap(table, false);
  ASSERT_EQ(log.calls.size(), 3u);
  EXPECT_EQ(ArgAs<std::string>(log.calls[0], 2), "T1");
  EXPECT_EQ(ArgAs<std::string>(log.calls[1], 2), "T2");
  EXPECT_EQ(ArgAs<std::string>(log.calls[2], 2), "T3");
}

}  // namespace

/*
 * Covers the two loaders that read "thresholdSetting". LoadThresholdTables fills four limit tables
 * keyed by signal name and starts from empty tables on every call; LoadThresholdAlarmIds fills
 * maps keyed by member name and adds to what is there. JsonCpp keeps the members of an object
 * sorted by name, so both work through them in that order, whatever the order in the text. A value
 * that cannot become text ends either load with Json::LogicError, and entries made earlier in that
 * load remain.
 */
#include <gtest/gtest.h>
#include <json/value.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>

#include "unit/config_fixture.hpp"
#include "vhost/device_hooks.hpp"

using config_test::ConfigFixture;
using config_test::ParseJson;
using test_support::StdoutCapture;

namespace {

class ThresholdTablesTest : public ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    vhost::AssignDataId(*device, 12);
  }
  // Mode-5 load of a document whose "thresholdSetting" is the given text.
  std::string LoadTables(const std::string& thresholdSetting) {
    StdoutCapture out;
    device->LoadThresholdTables(ParseJson(R"({"thresholdSetting":)" + thresholdSetting + "}"));
    return out.Take();
  }
  // Looks at the four limit tables alone; the maps filled by LoadThresholdAlarmIds are not
  // included.
  bool AllTablesEmpty() const {
    return device->upThresholdMap_.empty() && device->up2ThresholdMap_.empty() &&
           device->lowThresholdMap_.empty() && device->low2ThresholdMap_.empty();
  }
};

// A complete member with one upper limit, used wherever a test needs a load that is known to store
// something.
constexpr const char* kOutdoorUpper =
    R"({"s1":{"ID":"X1","SignalName":"室外温度","UpValue":"30","UpReconverValue":"28",)"
    R"("UpAlarmLevel":"2"}})";

TEST_F(ThresholdTablesTest, OneUpperLimit) {
  EXPECT_EQ(LoadTables(kOutdoorUpper), "");
  ASSERT_EQ(device->upThresholdMap_.size(), 1u);
  // The entry holds the alarm id with its suffix, the limit, the value at which the alarm ends,
  // the alarm state and the level. The state starts as false.
  EXPECT_EQ(device->upThresholdMap_.at("室外温度"),
            (ThresholdEntry{"X1001", 30.0f, 28.0f, false, 2}));
  EXPECT_TRUE(device->up2ThresholdMap_.empty());
  EXPECT_TRUE(device->lowThresholdMap_.empty());
  EXPECT_TRUE(device->low2ThresholdMap_.empty());
}

// The field prefix decides both table and suffix: Up gives 001, Up2 gives 002, Low gives 003 and
// Low2 gives 004. One member can fill all four, and negative values are allowed.
TEST_F(ThresholdTablesTest, EachLimitLandsInItsTableWithItsSuffix) {
  LoadTables(R"({"pm":{"ID":"P7","SignalName":"PM2.5 实测浓度",
      "UpValue":"75","UpReconverValue":"60","UpAlarmLevel":"3",
      "Up2Value":"150","Up2ReconverValue":"120","Up2AlarmLevel":"2",
      "LowValue":"-1","LowReconverValue":"0.5","LowAlarmLevel":"1",
      "Low2Value":"-10.25","Low2ReconverValue":"-9","Low2AlarmLevel":"4"}})");
  const std::string label = "PM2.5 实测浓度";
  EXPECT_EQ(device->upThresholdMap_.at(label), (ThresholdEntry{"P7001", 75.0f, 60.0f, false, 3}));
  EXPECT_EQ(device->up2ThresholdMap_.at(label),
            (ThresholdEntry{"P7002", 150.0f, 120.0f, false, 2}));
  EXPECT_EQ(device->lowThresholdMap_.at(label), (ThresholdEntry{"P7003", -1.0f, 0.5f, false, 1}));
  EXPECT_EQ(device->low2ThresholdMap_.at(label),
            (ThresholdEntry{"P7004", -10.25f, -9.0f, false, 4}));
}

// A member needs a non-empty ID and SignalName, and a limit needs its own complete set of fields:
// an Up2Value is not completed by UpReconverValue and UpAlarmLevel. Whatever is incomplete is
// skipped without output or exception. That includes the member whose UpValue is an array, which
// has no UpReconverValue either. Members that are not objects are passed over too.
TEST_F(ThresholdTablesTest, IncompleteMembersAndLimitsAreSkipped) {
  const char* members[] = {
      R"({"ID":"X1","SignalName":"室外温度","UpValue":"30","UpReconverValue":"28","UpAlarmLevel":""})",
      R"({"ID":"X1","SignalName":"室外温度","UpValue":"30","UpReconverValue":"28"})",
      R"({"ID":"X1","SignalName":"室外温度","UpValue":null,"UpReconverValue":"28","UpAlarmLevel":"2"})",
      R"({"ID":"X1","SignalName":"室外温度","UpValue":"","UpReconverValue":"28","UpAlarmLevel":"2"})",
      R"({"ID":"X1","SignalName":"室外温度","UpValue":[30],"UpAlarmLevel":"2"})",
      R"({"ID":"X1","SignalName":"室外温度","Up2Value":"30","UpReconverValue":"28","UpAlarmLevel":"2"})",
      R"({"SignalName":"室外温度","UpValue":"30","UpReconverValue":"28","UpAlarmLevel":"2"})",
      R"({"ID":"","SignalName":"室外温度","UpValue":"30","UpReconverValue":"28","UpAlarmLevel":"2"})",
      R"({"ID":null,"SignalName":"室外温度","UpValue":"30","UpReconverValue":"28","UpAlarmLevel":"2"})",
      R"({"ID":"X1","UpValue":"30","UpReconverValue":"28","UpAlarmLevel":"2"})",
      R"({"ID":"X1","SignalName":"","UpValue":"30","UpReconverValue":"28","UpAlarmLevel":"2"})",
      R"(30)",
      R"("室外温度")",
      R"([{"ID":"X1","SignalName":"室外温度","UpValue":"30","UpReconverValue":"28","UpAlarmLevel":"2"}])",
  };
  for (const char* member : members) {
    SCOPED_TRACE(member);
    EXPECT_EQ(LoadTables(std::string(R"({"s1":)") + member + "}"), "");
    EXPECT_TRUE(AllTablesEmpty());
  }
}

// value and level are pieces of JSON text pasted into the document, so the quotes inside them
// decide between a string and a number.
struct NumberCase {
  const char* value;
  const char* level;
  float threshold;
  int expectedLevel;
};

// Reading stops at the first character that does not fit: "29.5abc" is 29.5, the level "2.9" is 2,
// and text without a number is 0. Hexadecimal works for the limit, so "0x10" is 16. JSON numbers
// are turned into text first, and true becomes "true", hence level 0. The level "4294967298" is 2
// above 2^32 and would come out as 2 if it were merely cut to 32 bits.
TEST_F(ThresholdTablesTest, NumbersAreReadLikeStrtodAndStrtol) {
  const NumberCase cases[] = {
      {R"("29.5abc")", R"("2")", 29.5f, 2},
      {R"("abc")", R"("x")", 0.0f, 0},
      {R"(" -3.5")", R"("2.9")", -3.5f, 2},
      {R"("1e2")", R"("07")", 100.0f, 7},
      {R"("0x10")", R"("-1")", 16.0f, -1},
      {R"("30.1")", R"(" 3 levels")", 30.1f, 3},
      {R"(30)", R"(2)", 30.0f, 2},
      {R"(29.5)", R"(true)", 29.5f, 0},
      // A level beyond 32 bits, or beyond strtol, is no level, whatever the
      // width of long.
      {R"("30")", R"("99999999999")", 30.0f, 0},
      {R"("30")", R"("4294967298")", 30.0f, 0},
      {R"("30")", R"("-2147483649")", 30.0f, 0},
      {R"("30")", R"("99999999999999999999")", 30.0f, 0},
      {R"("30")", R"("2147483647")", 30.0f, 2147483647},
      {R"("30")", R"("-2147483648 ")", 30.0f, -2147483647 - 1},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " " + c.level);
    LoadTables(std::string(R"({"s1":{"ID":"X1","SignalName":"室外温度","UpReconverValue":"28",)") +
               R"("UpValue":)" + c.value + R"(,"UpAlarmLevel":)" + c.level + "}}");
    // The next load empties the table and ends the life of this entry, so the reference is fetched
    // again for each case.
    const ThresholdEntry& entry = device->upThresholdMap_.at("室外温度");
    EXPECT_EQ(std::get<1>(entry), c.threshold);
    EXPECT_EQ(std::get<4>(entry), c.expectedLevel);
  }
}

TEST_F(ThresholdTablesTest, EveryLoadStartsFromEmptyTablesWithoutAlarms) {
  LoadTables(kOutdoorUpper);
  // Sets the alarm state as a running check would. The reload has to bring it back to false even
  // though the document is the same.
  std::get<3>(device->upThresholdMap_.at("室外温度")) = true;
  LoadTables(kOutdoorUpper);
  EXPECT_FALSE(std::get<3>(device->upThresholdMap_.at("室外温度")));

  for (const char* document : {"{}", R"({"thresholdSetting":null})", R"({"thresholdSetting":"x"})",
                               R"({"thresholdSetting":[1]})", R"({"thresholdSetting":{}})"}) {
    SCOPED_TRACE(document);
    // Refills the tables before each document; otherwise the first one would leave nothing for the
    // others to clear.
    LoadTables(kOutdoorUpper);
    ASSERT_FALSE(AllTablesEmpty());
    device->LoadThresholdTables(ParseJson(document));
    EXPECT_TRUE(AllTablesEmpty());
  }
}

// Both members name the same signal, and "b" is read after "a". Its upper limit takes the place of
// A001, but it defines no lower limit, so A003 stays.
TEST_F(ThresholdTablesTest, ALaterMemberReplacesOnlyTheLimitsItDefines) {
  LoadTables(R"({
      "a":{"ID":"A","SignalName":"室外温度","UpValue":"30","UpReconverValue":"28","UpAlarmLevel":"2",
           "LowValue":"-20","LowReconverValue":"-18","LowAlarmLevel":"2"},
      "b":{"ID":"B","SignalName":"室外温度","UpValue":"35","UpReconverValue":"33","UpAlarmLevel":"1"}})");
  EXPECT_EQ(device->upThresholdMap_.at("室外温度"),
            (ThresholdEntry{"B001", 35.0f, 33.0f, false, 1}));
  EXPECT_EQ(device->lowThresholdMap_.at("室外温度"),
            (ThresholdEntry{"A003", -20.0f, -18.0f, false, 2}));
}

TEST_F(ThresholdTablesTest, AValueThatIsNoTextStopsTheLoadAndKeepsEarlierEntries) {
  // Leaves an entry from an earlier load. It must be gone after the failing one, because the
  // tables are cleared before the members are read.
  LoadTables(
      R"({"z":{"ID":"Z","SignalName":"stale","UpValue":"1","UpReconverValue":"0","UpAlarmLevel":"1"}})");
  StdoutCapture out;
  // "a" is stored, "b" throws because its UpReconverValue is an object, and "c" is not reached.
  EXPECT_THROW(device->LoadThresholdTables(ParseJson(R"({"thresholdSetting":{
      "a":{"ID":"A","SignalName":"室外温度","UpValue":"30","UpReconverValue":"28","UpAlarmLevel":"2"},
      "b":{"ID":"B","SignalName":"室外湿度","UpValue":"90","UpReconverValue":{},"UpAlarmLevel":"2"},
      "c":{"ID":"C","SignalName":"湿球温度","UpValue":"30","UpReconverValue":"28","UpAlarmLevel":"2"}}})")),
               Json::LogicError);
  EXPECT_EQ(out.Take(), "");
  ASSERT_EQ(device->upThresholdMap_.size(), 1u);
  EXPECT_EQ(std::get<0>(device->upThresholdMap_.at("室外温度")), "A001");
  // A document that is an array throws as well, but only after the clearing, so the entry for "a"
  // disappears.
  EXPECT_THROW(device->LoadThresholdTables(ParseJson("[1]")), Json::LogicError);
  EXPECT_TRUE(AllTablesEmpty());
}

TEST_F(ThresholdTablesTest, TablesAreNotChangedUnderARunningRoundCheck) {
  // Declared outside the locked block because the destructor of a std::async future waits for the
  // task, which cannot finish while this thread holds the mutex.
  std::future<void> load;
  {
    std::lock_guard<std::mutex> round(device->viewMutex_);
    load = std::async(std::launch::async, [&] {
      device->LoadThresholdTables(
          ParseJson(std::string(R"({"thresholdSetting":)") + kOutdoorUpper + "}"));
    });
    // The load must still be waiting for viewMutex_, so that a round never sees half-filled
    // tables.
    EXPECT_EQ(load.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  }
  load.get();
  EXPECT_EQ(device->upThresholdMap_.size(), 1u);
}

// Builds on the table fixture for its device with id 12, the number that starts the "is missing"
// lines, and for AllTablesEmpty.
class ThresholdAlarmIdsTest : public ThresholdTablesTest {
 protected:
  std::string LoadIds(const std::string& document) {
    StdoutCapture out;
    device->LoadThresholdAlarmIds(ParseJson(document));
    return out.Take();
  }
};

// The composite id is NMAlarmID, ID and SignalNumber with a semicolon after each, so missing parts
// still hold their place: ID "7" alone gives ";7;;". A missing SignalName is not logged and
// creates no name entry. The level and value maps gain an entry of zero for the member.
TEST_F(ThresholdAlarmIdsTest, MissingPartsAreLoggedAndLeftEmpty) {
  EXPECT_EQ(LoadIds(R"({"thresholdSetting":{"s1":{"ID":"7"}}})"),
            "here 1\nhere 2\nhere s1\n"
            "12 NMAlarmID is missing\n"
            "12 SignalNumber is missing\n"
            "mobile:s1:;7;; level:0 value:0\n");
  EXPECT_EQ(device->thresholdAlarmIdMap_, (std::map<std::string, std::string>{{"s1", ";7;;"}}));
  EXPECT_TRUE(device->thresholdSignalNameMap_.empty());
  EXPECT_EQ(device->signalLevelMap_.count("s1"), 1u);
  EXPECT_EQ(device->signalValueMap_.count("s1"), 1u);
  EXPECT_TRUE(AllTablesEmpty());
}

// Level and value are read from the maps under the member's name, and a member without one shows
// 0. A null NMAlarmID is logged as missing, while an empty ID is accepted silently. "n" is no
// object, so it is announced but gets no id. An empty SignalName is stored; an absent one is not.
TEST_F(ThresholdAlarmIdsTest, CompositeIdsAndTheHostsLevelAndValue) {
  device->signalLevelMap_["t"] = 3;
  device->signalValueMap_["t"] = 25.5f;
  // Has more than six significant digits, so the default stream format prints it as 1.23457e+06.
  device->signalValueMap_["u"] = 1234567.0f;
  EXPECT_EQ(LoadIds(R"({"thresholdSetting":{
      "u":{"NMAlarmID":"N2","ID":"8","SignalNumber":"2"},
      "n":5,
      "t":{"NMAlarmID":"N1","ID":"7","SignalNumber":"1","SignalName":"室外温度"},
      "e":{"NMAlarmID":null,"ID":"","SignalNumber":"3","SignalName":""}}})"),
            "here 1\nhere 2\n"
            "here e\n12 NMAlarmID is missing\nmobile:e:;;3; level:0 value:0\n"
            "here n\n"
            "here t\nmobile:t:N1;7;1; level:3 value:25.5\n"
            "here u\nmobile:u:N2;8;2; level:0 value:1.23457e+06\n");
  EXPECT_EQ(device->thresholdAlarmIdMap_, (std::map<std::string, std::string>{
                                              {"e", ";;3;"}, {"t", "N1;7;1;"}, {"u", "N2;8;2;"}}));
  EXPECT_EQ(device->thresholdSignalNameMap_,
            (std::map<std::string, std::string>{{"e", ""}, {"t", "室外温度"}}));
}

// Unlike the limit tables, these maps are not cleared. A null or absent "thresholdSetting" changes
// nothing, and a member that comes again replaces its own id while "a" keeps the one it had.
TEST_F(ThresholdAlarmIdsTest, LoadsAccumulateAndReplaceByMemberName) {
  LoadIds(R"({"thresholdSetting":{"a":{"NMAlarmID":"N","ID":"1","SignalNumber":"1"},
                                   "b":{"NMAlarmID":"N","ID":"2","SignalNumber":"1"}}})");
  EXPECT_EQ(LoadIds(R"({"thresholdSetting":null})"), "here 1\n");
  EXPECT_EQ(LoadIds("{}"), "here 1\n");
  LoadIds(
      R"({"thresholdSetting":{"b":{"NMAlarmID":"M","ID":"9","SignalNumber":"4","SignalName":"x"}}})");
  EXPECT_EQ(device->thresholdAlarmIdMap_,
            (std::map<std::string, std::string>{{"a", "N;1;1;"}, {"b", "M;9;4;"}}));
  EXPECT_EQ(device->thresholdSignalNameMap_, (std::map<std::string, std::string>{{"b", "x"}}));
}

TEST_F(ThresholdAlarmIdsTest, AValueThatIsNoTextStopsTheLoadAndKeepsEarlierEntries) {
  StdoutCapture out;
  EXPECT_THROW(device->LoadThresholdAlarmIds(ParseJson(R"({"thresholdSetting":{
      "a":{"NMAlarmID":"N","ID":"1","SignalNumber":"1"},
      "b":{"NMAlarmID":"N","ID":[2],"SignalNumber":"1"},
      "c":{"NMAlarmID":"N","ID":"3","SignalNumber":"1"}}})")),
               Json::LogicError);
  // "here b" is printed before the fields of "b" are read, so it is the last line ahead of the
  // exception. There is no "here c", as the load ends there.
  EXPECT_EQ(out.Take(), "here 1\nhere 2\nhere a\nmobile:a:N;1;1; level:0 value:0\nhere b\n");
  EXPECT_EQ(device->thresholdAlarmIdMap_, (std::map<std::string, std::string>{{"a", "N;1;1;"}}));
}

}  // namespace

/*
 * Holds the example configuration files against the program's own tables, so that the examples
 * cannot drift away from the code. The expected labels are not written out but taken from
 * kBoardAlarmBits and from a data view built for the purpose; a new alarm or view number fails
 * these tests until the examples name it. Definition files are loaded directly and also through
 * InitSetting, and the settings files for modes 1, 3 and 5 are run through InitSetting on a device
 * working in a scratch directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "support/alarm_bits.hpp"
#include "unit/config_fixture.hpp"
#include "vhost/device_hooks.hpp"
#include "view/data_view_build.hpp"

using config_test::ConfigFixture;
using config_test::ParseJson;
using test_support::StdoutCapture;

namespace {

// Must be an absolute path: the fixture changes the working directory, and a relative one would
// then be looked up inside the scratch folder.
const std::filesystem::path kExamples = VENTARO_EXAMPLES_DIR;

// The board's 28 built-in alarms, as the alarm rules name them.
std::set<std::string> BuiltInAlarmLabels() {
  std::set<std::string> labels;
  for (const test_support::AlarmBit& alarm : test_support::kBoardAlarmBits) {
    labels.insert(alarm.label);
  }
  return labels;
}
const std::set<std::string> kBuiltInAlarmLabels = BuiltInAlarmLabels();

// Members of the data view that hold numbers (measurements, set-points,
// counters and meters): the values a round in mode 1 can report.
std::set<std::string> ViewNumberLabels() {
  Json::Value view;
  // The values do not matter, just the kind of each member, so a zeroed record is enough to learn
  // the labels.
  view::WriteDataView(ventaro_Data_t{}, view);
  std::set<std::string> labels;
  for (const std::string& label : view.getMemberNames()) {
    if (view[label].isNumeric()) labels.insert(label);
  }
  return labels;
}

// The id a round reports a signal under.
std::string DerivedId(std::string id) {
  // Overwrites the fourth and ninth characters: "T00000018" becomes "T00600011". "T00000016" gives
  // the same result, so ids that differ in those two places alone collide. The id needs at least
  // nine characters, which the caller checks first.
  id[3] = '6';
  id[8] = '1';
  return id;
}

std::string ReadText(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are, line ends included. If the file cannot be opened, the
  // check records a failure and the function goes on to return empty text.
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExampleConfiguration : public ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    vhost::AssignDataId(*device, 12);
  }
  // The settings file is found below kExamples, but InitSetting itself searches for definition
  // files relative to the scratch directory.
  std::string Init(const std::string& settingsFile) {
    StdoutCapture out;
    device->InitSetting(ParseJson(ReadText(kExamples / settingsFile)));
    return out.Take();
  }
};

TEST_F(ExampleConfiguration, DefinitionFilesCoverEveryAlarmAndAnalogSignal) {
  const std::set<std::string> numberLabels = ViewNumberLabels();
  const std::filesystem::path sources[] = {kExamples / "ini/ventaro.yaml",
                                           kExamples / "ini-alt/ventaro.ini"};
  // Both devices are kept until the end, where the YAML and the INI example are compared entry by
  // entry.
  std::vector<ventaro> loaded(2);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(sources[i]);
    ventaro& board = loaded[i];
    StdoutCapture out;
    board.LoadDefinitionFile(sources[i].string());
    out.Take();

    std::set<std::string> alarmLabels, alarmIds;
    for (const auto& [label, id] : board.alarmSignalIdMap_) {
      alarmLabels.insert(label);
      EXPECT_FALSE(id.empty()) << label;
      // insert returns false in second when the id is already there, which exposes two alarms
      // sharing one id.
      EXPECT_TRUE(alarmIds.insert(id).second) << "repeated alarm id " << id;
    }
    // Comparing whole sets catches both a label missing from the file and one the program does not
    // know.
    EXPECT_EQ(alarmLabels, kBuiltInAlarmLabels);

    std::set<std::string> signalLabels, reportedIds;
    for (const auto& [label, signal] : board.aiSignalMap_) {
      signalLabels.insert(label);
      // Ends the test on a shorter id, because DerivedId writes to index 8.
      ASSERT_GE(signal.first.size(), 9u) << label;
      // Uniqueness is checked on the derived ids, since two different ids in the file can still be
      // reported as one.
      EXPECT_TRUE(reportedIds.insert(DerivedId(signal.first)).second)
          << "two signals report under " << DerivedId(signal.first);
      EXPECT_FALSE(signal.second.empty()) << label;
    }
    EXPECT_EQ(signalLabels, numberLabels);
  }
  EXPECT_EQ(loaded[0].aiSignalMap_, loaded[1].aiSignalMap_);
  EXPECT_EQ(loaded[0].alarmSignalIdMap_, loaded[1].alarmSignalIdMap_);
}

TEST_F(ExampleConfiguration, ModeOneFindsEitherDefinitionFileCopiedIntoIni) {
  for (const char* source : {"ini/ventaro.yaml", "ini-alt/ventaro.ini"}) {
    SCOPED_TRACE(source);
    // Without this the YAML file from the first pass would still be there, and InitSetting prefers
    // ventaro.yaml to ventaro.ini in the same directory.
    std::filesystem::remove_all("ini");
    const std::filesystem::path target =
        std::filesystem::path("ini") / std::filesystem::path(source).filename();
    WriteFile(target, ReadText(kExamples / source));
    device = std::make_unique<ventaro>();
    vhost::AssignDataId(*device, 12);
    const std::string output = Init("settings-mode1.json");
    // rfind with position 0 tests for a prefix. The listing that follows depends on the example's
    // content and is left out of the comparison.
    EXPECT_EQ(
        output.rfind(
            "InitSetting 12 b_mode_:1\nparse ini/yaml filename:./" + target.string() + "\n", 0),
        0u)
        << output;
    EXPECT_EQ(device->b_mode_, 1);
    EXPECT_EQ(device->alarmSignalIdMap_.size(), kBuiltInAlarmLabels.size());
    EXPECT_EQ(device->aiSignalMap_.size(), ViewNumberLabels().size());
  }
}

// A limit needs a gap between the value that raises the alarm and the one that ends it. For upper
// limits the second value must lie below the first, for lower limits above it; equal values fail.
TEST_F(ExampleConfiguration, ModeFiveLimitsAreOnViewNumbersWithRealHysteresis) {
  EXPECT_EQ(Init("settings-mode5.json"), "InitSetting 12 b_mode_:5\n");
  EXPECT_EQ(device->b_mode_, 5);
  const std::set<std::string> numberLabels = ViewNumberLabels();
  struct Table {
    const ThresholdTable& entries;
    const char* suffix;
    bool upper;
  };
  // The suffix at the end of an alarm id tells which of the four tables it belongs to.
  const Table tables[] = {{device->upThresholdMap_, "001", true},
                          {device->up2ThresholdMap_, "002", true},
                          {device->lowThresholdMap_, "003", false},
                          {device->low2ThresholdMap_, "004", false}};
  std::set<std::string> configured;
  for (const Table& table : tables) {
    EXPECT_FALSE(table.entries.empty()) << table.suffix;
    for (const auto& [label, entry] : table.entries) {
      SCOPED_TRACE(label + " " + table.suffix);
      configured.insert(label);
      EXPECT_EQ(numberLabels.count(label), 1u);
      const std::string& alarmId = std::get<0>(entry);
      ASSERT_GT(alarmId.size(), 3u);
      EXPECT_EQ(alarmId.substr(alarmId.size() - 3), table.suffix);
      if (table.upper) {
        EXPECT_LT(std::get<2>(entry), std::get<1>(entry));
      } else {
        EXPECT_GT(std::get<2>(entry), std::get<1>(entry));
      }
      // A level that cannot be read loads as 0, so this also catches a misspelt level in the
      // example.
      EXPECT_GT(std::get<4>(entry), 0);
    }
  }
  EXPECT_EQ(configured, (std::set<std::string>{"室外温度", "室内最高温度", "机房微压差",
                                               "PM2.5 实测浓度", "室外湿度"}));
}

TEST_F(ExampleConfiguration, ModeThreeGivesEverySignalAFullCompositeId) {
  const std::string output = Init("settings-mode3.json");
  EXPECT_EQ(output.find("is missing"), std::string::npos) << output;
  EXPECT_EQ(device->b_mode_, 3);
  ASSERT_EQ(device->thresholdAlarmIdMap_.size(), 5u);
  const std::set<std::string> numberLabels = ViewNumberLabels();
  for (const auto& [member, alarmId] : device->thresholdAlarmIdMap_) {
    SCOPED_TRACE(member);
    // A composite id ends with a semicolon, as in "N;X1;1;". getline yields "N", "X1" and "1" from
    // it and no empty piece after the last separator, so three parts count as exactly 3.
    std::istringstream parts(alarmId);
    std::string part;
    int count = 0;
    while (std::getline(parts, part, ';')) {
      EXPECT_FALSE(part.empty());
      ++count;
    }
    EXPECT_EQ(count, 3);
    // at throws if the example gives a member no SignalName, which fails the test as well.
    EXPECT_EQ(numberLabels.count(device->thresholdSignalNameMap_.at(member)), 1u);
  }
}

}  // namespace

/*
 * Checks how ReadAoSettingsFile turns a JSON file into a map from signal id to report setting. One
 * test reads a full and a partial entry; the other feeds it bad files and checks both the error
 * text and that the caller's map is left alone.
 */
#include "ao_settings_file.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "scratch_dir.hpp"

namespace {

TEST(AoSettingsFile, ReadsEveryFieldAndLeavesOutOnesOffOrZero) {
  ScratchDir dir;
  const std::string path = dir.File("ao.json");
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // file is read. 4294967295 is the largest 32-bit unsigned value and would not fit a signed
  // field.
  std::ofstream(path) << R"({
    "T00600001001": {"absEnabled": true, "absDelta": 0.5, "pctEnabled": true, "pctDelta": 10,
                     "periodEnabled": true, "periodMinutes": 5,
                     "lastReportTime": 4294967295, "lastReportValue": -12.5},
    "T00300000046": {"periodEnabled": true, "periodMinutes": 15}
  })";
  AoSettingMap settings;
  std::string error;
  ASSERT_TRUE(ReadAoSettingsFile(path, settings, error)) << error;
  ASSERT_EQ(settings.size(), 2u);

  const QZNVDevice::BAOSetting& full = settings.at("T00600001001");
  EXPECT_TRUE(full.absEnabled);
  EXPECT_FLOAT_EQ(full.absDelta, 0.5f);
  EXPECT_TRUE(full.pctEnabled);
  EXPECT_FLOAT_EQ(full.pctDelta, 10);
  EXPECT_TRUE(full.periodEnabled);
  EXPECT_FLOAT_EQ(full.periodMinutes, 5);
  EXPECT_EQ(full.lastReportTime, 4294967295u);
  EXPECT_FLOAT_EQ(full.lastReportValue, -12.5f);

  // This entry names only two fields; the others must come out as false or 0.
  const QZNVDevice::BAOSetting& brief = settings.at("T00300000046");
  EXPECT_FALSE(brief.absEnabled);
  EXPECT_FALSE(brief.pctEnabled);
  EXPECT_TRUE(brief.periodEnabled);
  EXPECT_FLOAT_EQ(brief.periodMinutes, 15);
  EXPECT_EQ(brief.lastReportTime, 0u);
  EXPECT_EQ(brief.lastReportValue, 0);
}

TEST(AoSettingsFile, RefusesABadFileWithOneLineNamingIt) {
  ScratchDir dir;
  const std::string path = dir.File("ao.json");
  struct Case {
    const char* text;
    const char* says;
  };
  // Most cases break a single rule. JSON values are not converted, so 1 is no boolean and "0.5" is
  // no number. 1e39 is beyond the largest float, about 3.4e38, and 4294967296 is one more than 32
  // bits can hold. A signal id given twice is refused rather than letting the last one win.
  const Case cases[] = {
      {"{\"T1\": {\"absEnabled\": true,\n", "is not valid JSON: "},
      {"[1, 2]", "an object from signal id to report setting expected"},
      {R"({"T1": 5})", "\"T1\": an object of report fields expected"},
      {R"({"T1": {"absEnable": true}})", "\"T1\": unknown field \"absEnable\""},
      {R"({"T1": {"absEnabled": "yes"}})", "\"T1\": absEnabled: true or false expected"},
      {R"({"T1": {"absEnabled": 1}})", "absEnabled: true or false expected"},
      {R"({"T1": {"absDelta": "0.5"}})", "absDelta: a number expected"},
      {R"({"T1": {"absDelta": true}})", "absDelta: a number expected"},
      {R"({"T1": {"periodMinutes": 1e39}})", "periodMinutes: out of range of a float"},
      {R"({"T1": {"lastReportTime": -1}})", "lastReportTime: seconds since the epoch"},
      {R"({"T1": {"lastReportTime": 1.5}})", "lastReportTime: seconds since the epoch"},
      {R"({"T1": {"lastReportTime": 4294967296}})", "lastReportTime: seconds since the epoch"},
      {R"({"T1": {}, "T1": {"absEnabled": true}})", "is not valid JSON: "},
  };
  for (const Case& c : cases) {
    std::ofstream(path) << c.text;
    // The entry put in beforehand shows that a failed read neither clears nor replaces the
    // caller's map.
    AoSettingMap settings{{"kept", {}}};
    std::string error;
    EXPECT_FALSE(ReadAoSettingsFile(path, settings, error)) << c.text;
    // Position 0 means that the message starts with this text, so the file is named first.
    EXPECT_EQ(error.find("report settings file " + path), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // The first case has a line break in its text, and the message must still be one line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(settings.count("kept"), 1u) << c.text;
  }

  std::string error;
  AoSettingMap settings;
  EXPECT_FALSE(ReadAoSettingsFile(dir.File("missing.json"), settings, error));
  EXPECT_EQ(error, "cannot read report settings file " + dir.File("missing.json") +
                       ": No such file or directory");
}

}  // namespace

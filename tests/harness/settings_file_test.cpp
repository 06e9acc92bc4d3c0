/*
 * Checks how trouble with settings is put into words. One test builds exceptions of several
 * libraries by hand and compares the line DescribeInitSettingFailure makes of them, so no
 * InitSetting has to fail for real. The other has ReadSettingsFile read a good file, an empty
 * path, broken JSON and a missing file. In both, a message must stay on one line where that is
 * checked.
 */
#include "settings_file.hpp"

#include <gtest/gtest.h>
#include <json/value.h>
#include <yaml-cpp/exceptions.h>

#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/ini_parser.hpp>
#include <filesystem>
#include <fstream>
#include <ios>
#include <stdexcept>

namespace {

// A template because make_exception_ptr copies the error by its static type: taking a base class
// here would slice off the type that the description depends on.
template <class E>
std::string Describe(const E& error, const std::string& definition = "./ini/ventaro.yaml") {
  return DescribeInitSettingFailure(std::make_exception_ptr(error), "site.json", definition);
}

TEST(InitSettingFailure, NamesTheFileItConcernsAndTheProblemOnOneLine) {
  struct Case {
    std::string text;
    std::string says;
  };
  // The type of the exception decides which file is named. An INI parser error brings its own file
  // and line, which win over the definition passed in. Other INI errors, YAML errors and stream
  // failures name the definition file, while JSON and remaining errors name the settings file. A
  // thrown 42 is no std::exception and has no text to show, so it becomes "unknown error".
  const Case cases[] = {
      {Describe(boost::property_tree::ini_parser_error("duplicate section name", "./ini/1.ini", 4)),
       "InitSetting failed on definition file ./ini/1.ini line 4: duplicate section name"},
      {Describe(boost::property_tree::ptree_bad_path(
                    "No such node", boost::property_tree::ptree::path_type("ALARM")),
                "./ini/ventaro.ini"),
       "InitSetting failed on definition file ./ini/ventaro.ini: INI definition error: No such "
       "node"},
      {Describe(YAML::ParserException(YAML::Mark::null_mark(), "illegal map value")),
       "InitSetting failed on definition file ./ini/ventaro.yaml: YAML definition error: "},
      {Describe(YAML::BadFile("./ini/ventaro.yaml")),
       "InitSetting failed on definition file ./ini/ventaro.yaml: YAML definition error: bad "
       "file"},
      {Describe(std::ios_base::failure("basic_filebuf::underflow error reading the file")),
       "InitSetting failed on definition file ./ini/ventaro.yaml: basic_filebuf::underflow"},
      // Without a definition file found, the settings file is all there is to name.
      {Describe(YAML::ParserException(YAML::Mark::null_mark(), "x"), ""),
       "InitSetting failed with settings file site.json: YAML definition error: "},
      {Describe(Json::LogicError("Value is not convertible to string.")),
       "InitSetting failed with settings file site.json: JSON error: Value is not convertible"},
      {Describe(std::runtime_error("could not convert calendar time\nto local time")),
       "InitSetting failed with settings file site.json: could not convert calendar time to"},
      {Describe(42), "InitSetting failed with settings file site.json: unknown error"},
      {DescribeInitSettingFailure(std::make_exception_ptr(std::runtime_error("x")), "", ""),
       "InitSetting failed with the empty settings document: x"},
  };
  for (const Case& c : cases) {
    // Only the start is compared, since the rest may be the library's own wording.
    EXPECT_EQ(c.text.find(c.says), 0u) << c.text;
    EXPECT_EQ(c.text.find('\n'), std::string::npos) << c.text;
  }
}

TEST(SettingsFile, ReadsAnObjectOrRefusesWithTheReason) {
  const std::string dir = ::testing::TempDir();
  const std::string good = dir + "/ventaro-settings-good.json";
  const std::string bad = dir + "/ventaro-settings-bad.json";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read below.
  std::ofstream(good) << R"({"appSetting": {"b_mode": "5"}})";
  std::ofstream(bad) << "{\"appSetting\":\n";

  Json::Value settings;
  std::string error;
  ASSERT_TRUE(ReadSettingsFile(good, settings, error)) << error;
  EXPECT_EQ(settings["appSetting"]["b_mode"].asString(), "5");

  // An empty path is no error and stands for an empty object. settings still holds the good file's
  // content here, so the call has to clear it.
  ASSERT_TRUE(ReadSettingsFile("", settings, error));
  EXPECT_TRUE(settings.isObject());
  EXPECT_TRUE(settings.empty());

  EXPECT_FALSE(ReadSettingsFile(bad, settings, error));
  EXPECT_NE(error.find("is not valid JSON"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_FALSE(ReadSettingsFile(dir + "/ventaro-no-such.json", settings, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  std::filesystem::remove(good);
  std::filesystem::remove(bad);
}

}  // namespace

/*
 * Follows InitSetting from the settings document to the call of the base class. It reads b_mode,
 * then mode 1 searches for a definition file and loads it, while modes 3 and 5 take their data
 * from "thresholdSetting"; the settings go on to SPModbus::InitSetting last. The host log records
 * that last call, so counting it tells whether a run got to its end. The data id has to be
 * assigned beforehand, because it appears in the output and in the file names searched for.
 */
#include <gtest/gtest.h>
#include <json/value.h>
#include <yaml-cpp/exceptions.h>

#include <cstdint>
#include <string>
#include <vector>

#include "unit/config_fixture.hpp"
#include "vhost/device_hooks.hpp"

using config_test::ConfigFixture;
using config_test::ParseJson;
using test_support::StdoutCapture;

namespace {

class InitSettingTest : public ConfigFixture {
 protected:
  std::string Init(const std::string& settings) {
    StdoutCapture out;
    device->InitSetting(ParseJson(settings));
    return out.Take();
  }
  // Counts since the log was last cleared, so a test with several calls expects the sum.
  std::size_t BaseSettingCalls() const { return log.Named("SPModbus::InitSetting").size(); }
};

// Read out by value: the record is packed, and where it lies in the device
// depends on the host's members before it, so the id may sit on any byte.
std::uint32_t DataIdOf(const ventaro& device) {
  return device.data_.dataId;
}

// Output of a mode 1 run that finds no file: the name after "filename:" is empty and nothing is
// loaded. The "InitSetting" line is absent because it is printed when the settings contain a
// b_mode.
constexpr const char* kNothingFound7 =
    "data_id:7 model:ventaro b ini not found\nparse ini/yaml filename:\n";

struct ModeCase {
  const char* settings;
  int mode;
  const char* output;
};

// Leading blanks and a sign are accepted and text after the digits is ignored, so "3x" is 3;
// without digits the mode is 0. Values that do not fit 32 bits must give 0 and not their low bits:
// 4294967297 would otherwise turn into mode 1, and 4294967301 into mode 5. A b_mode that is
// absent, null or not inside an appSetting object leaves the initial mode 1, which then searches
// for a file.
TEST_F(InitSettingTest, ModeComesFromTheLeadingDigitsOfBMode) {
  const ModeCase cases[] = {
      {R"({"appSetting":{"b_mode":"5"}})", 5, "InitSetting 7 b_mode_:5\n"},
      {R"({"appSetting":{"b_mode":"3x"}})", 3, "InitSetting 7 b_mode_:3\nhere 1\n"},
      {R"({"appSetting":{"b_mode":""}})", 0, "InitSetting 7 b_mode_:0\n"},
      {R"({"appSetting":{"b_mode":"x"}})", 0, "InitSetting 7 b_mode_:0\n"},
      {R"({"appSetting":{"b_mode":" -2"}})", -2, "InitSetting 7 b_mode_:-2\n"},
      {R"({"appSetting":{"b_mode":5}})", 5, "InitSetting 7 b_mode_:5\n"},
      // Beyond 32 bits, or beyond what strtol can hold where long has 64: no
      // mode, on hosts with either width of long.
      {R"({"appSetting":{"b_mode":"4294967297"}})", 0, "InitSetting 7 b_mode_:0\n"},
      {R"({"appSetting":{"b_mode":"4294967301"}})", 0, "InitSetting 7 b_mode_:0\n"},
      {R"({"appSetting":{"b_mode":"2147483648"}})", 0, "InitSetting 7 b_mode_:0\n"},
      {R"({"appSetting":{"b_mode":"-2147483649"}})", 0, "InitSetting 7 b_mode_:0\n"},
      {R"({"appSetting":{"b_mode":"18446744073709551621"}})", 0, "InitSetting 7 b_mode_:0\n"},
      {R"({"appSetting":{"b_mode":"2147483647"}})", 2147483647,
       "InitSetting 7 b_mode_:2147483647\n"},
      {R"({"appSetting":{"b_mode":"-2147483648"}})", -2147483647 - 1,
       "InitSetting 7 b_mode_:-2147483648\n"},
      {R"({"appSetting":{"b_mode":"1"}})", 1,
       "InitSetting 7 b_mode_:1\ndata_id:7 model:ventaro b ini not found\n"
       "parse ini/yaml filename:\n"},
      {R"({})", 1, kNothingFound7},
      {R"({"appSetting":"5"})", 1, kNothingFound7},
      {R"({"appSetting":null})", 1, kNothingFound7},
      {R"({"appSetting":{"b_mode":null}})", 1, kNothingFound7},
      {R"({"appSetting":{"mode":"5"}})", 1, kNothingFound7},
      {R"({"b_mode":"5"})", 1, kNothingFound7},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.settings);
    // A new device starts again in mode 1, which the cases without b_mode rely on. The observer
    // and the id belong to the device and must be set again, and the log is cleared so that one
    // call is expected.
    device = std::make_unique<ventaro>();
    vhost::SetHostObserver(*device, &log);
    vhost::AssignDataId(*device, 7);
    log.Clear();
    EXPECT_EQ(Init(c.settings), c.output);
    EXPECT_EQ(device->b_mode_, c.mode);
    EXPECT_EQ(DataIdOf(*device), 7u);
    // Ends the test if nothing was logged, since the next line reads the last entry.
    ASSERT_EQ(BaseSettingCalls(), 1u);
    // Both sides are parsed before the comparison, so spacing and member order in the logged text
    // do not matter.
    EXPECT_EQ(ParseJson(std::get<std::string>(log.calls.back().args.at(0))), ParseJson(c.settings));
  }
}

// The initial mode is not restored when b_mode is missing: after "5" the mode stays 5, and after
// "0" it stays 0. Such a call prints nothing in these modes but still reaches the base class.
TEST_F(InitSettingTest, ALaterCallWithoutBModeKeepsTheMode) {
  vhost::AssignDataId(*device, 7);
  EXPECT_EQ(Init(R"({"appSetting":{"b_mode":"5"}})"), "InitSetting 7 b_mode_:5\n");
  EXPECT_EQ(Init(R"({"appSetting":{}})"), "");
  EXPECT_EQ(device->b_mode_, 5);
  EXPECT_EQ(Init(R"({"appSetting":{"b_mode":"0"}})"), "InitSetting 7 b_mode_:0\n");
  EXPECT_EQ(Init("{}"), "");
  EXPECT_EQ(device->b_mode_, 0);
  EXPECT_EQ(BaseSettingCalls(), 4u);
}

TEST_F(InitSettingTest, TheDataIdGoesIntoTheRecordThroughTheHostInterface) {
  // The top bit is set, so an id treated as a signed number anywhere on the way would print as
  // negative instead of 2712847316.
  vhost::AssignDataId(*device, 0xA1B2C3D4u);
  // Calling through the base class reference checks that the host's call arrives at this device's
  // own InitSetting.
  QZNVDevice& asHostSees = *device;
  StdoutCapture out;
  EXPECT_TRUE(asHostSees.InitSetting(ParseJson("{}")));
  EXPECT_EQ(out.Take(),
            "data_id:2712847316 model:ventaro b ini not found\nparse ini/yaml filename:\n");
  EXPECT_EQ(DataIdOf(*device), 0xA1B2C3D4u);
}

// A minimal file of either form that LoadDefinitionFile accepts.
std::string DefinitionText(const std::string& path) {
  // The two forms need different minimums. In YAML both parts are optional, while an INI file must
  // have both sections with at least one line in each, or the load throws. The size check keeps
  // the subtraction from wrapping on short paths.
  if (path.size() > 5 && path.compare(path.size() - 5, 5, ".yaml") == 0) return "AI:\n";
  return "[AI]\nx=T00000000\n[ALARM]\ny=A1\n";
}

// Returns the text between the tag and the end of its line. An empty result means that the search
// ran and found nothing, which is kept apart from output without the line.
std::string ChosenFile(const std::string& output) {
  const std::string tag = "parse ini/yaml filename:";
  const std::string::size_type at = output.find(tag);
  if (at == std::string::npos) return "<no parse line>";
  return output.substr(at + tag.size(), output.find('\n', at) - at - tag.size());
}

// The list is the search order: ./ini before ./ini/ostrand, the data id before the model name, and
// .yaml before .ini. Files are added from the last to the first and stay in place, so each new
// file competes with all that rank below it.
TEST_F(InitSettingTest, EachCandidateBeatsAllThatFollowIt) {
  const std::vector<std::string> order = {
      "./ini/12.yaml",
      "./ini/12.ini",
      "./ini/ventaro.yaml",
      "./ini/ventaro.ini",
      "./ini/ostrand/12.yaml",
      "./ini/ostrand/12.ini",
      "./ini/ostrand/ventaro.yaml",
      "./ini/ostrand/ventaro.ini",
  };
  vhost::AssignDataId(*device, 12);
  // The index is unsigned, so it is tested before it is decremented; the body sees 7 down to 0.
  for (std::size_t first = order.size(); first-- > 0;) {
    WriteFile(order[first], DefinitionText(order[first]));
    SCOPED_TRACE(order[first]);
    const std::string output = Init("{}");
    EXPECT_EQ(ChosenFile(output), order[first]);
    EXPECT_EQ(output.find("not found"), std::string::npos);
  }
  EXPECT_EQ(BaseSettingCalls(), order.size());
}

// Names that resemble a candidate: a leading zero, a longer number, another ending, different
// case, or a directory too deep or too shallow. None of them may be loaded.
TEST_F(InitSettingTest, NearMissNamesAreNotTaken) {
  for (const char* path :
       {"./ini/012.yaml", "./ini/120.ini", "./ini/12.yml", "./ini/12.INI", "./ini/Ventaro.yaml",
        "./ini/ostrand/ostrand/12.yaml", "./12.yaml", "./ostrand/ventaro.ini"}) {
    WriteFile(path, DefinitionText(path));
  }
  vhost::AssignDataId(*device, 12);
  EXPECT_EQ(Init("{}"), "data_id:12 model:ventaro b ini not found\nparse ini/yaml filename:\n");
  EXPECT_TRUE(device->aiSignalMap_.empty());
  EXPECT_EQ(BaseSettingCalls(), 1u);
}

// No id is assigned here, so it is 0. Zero counts as an ordinary id: 0.yaml is searched for and
// beats ventaro.yaml.
TEST_F(InitSettingTest, DataIdZeroIsLookedForAsZero) {
  WriteFile("./ini/0.yaml", "AI:\n  室外温度: T00000001,室外温度\n");
  WriteFile("./ini/ventaro.yaml", "AI:\n  室外湿度: T00000002,室外湿度\n");
  EXPECT_EQ(Init("{}"),
            "parse ini/yaml filename:./ini/0.yaml\nAI 0\n"
            "first:室外温度 second:T00000001 name:室外温度\n");
}

TEST_F(InitSettingTest, TheFoundFileIsLoadedBeforeTheHostSeesTheSettings) {
  WriteFile("./ini/ostrand/ventaro.ini",
            "[AI]\n室外温度=T00000001,室外温度\n[ALARM]\n新风通讯故障=A00000001\n");
  vhost::AssignDataId(*device, 12);
  // The expected text fixes the order of the steps: mode, chosen file, alarms, then the signal
  // listing.
  EXPECT_EQ(Init(R"({"appSetting":{"b_mode":"1"}})"),
            "InitSetting 12 b_mode_:1\n"
            "parse ini/yaml filename:./ini/ostrand/ventaro.ini\n"
            "alarmSignalIdMap_ 新风通讯故障 : A00000001\n"
            "AI 12\n"
            "first:室外温度 second:T00000001 name:室外温度\n");
  EXPECT_EQ(device->alarmSignalIdMap_.at("新风通讯故障"), "A00000001");
  EXPECT_EQ(BaseSettingCalls(), 1u);
}

// The same document feeds two different loaders. Mode 3 joins the fields into "N;X1;1;" and leaves
// the limit tables empty; mode 5 fills the limit table and appends 001 to the ID.
TEST_F(InitSettingTest, ModesThreeAndFiveLoadFromTheSettingsDocument) {
  vhost::AssignDataId(*device, 12);
  const std::string thresholds =
      R"("thresholdSetting":{"s1":{"ID":"X1","NMAlarmID":"N","SignalNumber":"1",)"
      R"("SignalName":"室外温度","UpValue":"30","UpReconverValue":"28","UpAlarmLevel":"2"}})";
  Init(R"({"appSetting":{"b_mode":"3"},)" + thresholds + "}");
  EXPECT_EQ(device->thresholdAlarmIdMap_.at("s1"), "N;X1;1;");
  EXPECT_TRUE(device->upThresholdMap_.empty());

  Init(R"({"appSetting":{"b_mode":"5"},)" + thresholds + "}");
  EXPECT_EQ(std::get<0>(device->upThresholdMap_.at("室外温度")), "X1001");
  EXPECT_EQ(BaseSettingCalls(), 2u);
}

TEST_F(InitSettingTest, ErrorsLeaveBeforeTheHostSeesTheSettings) {
  vhost::AssignDataId(*device, 12);
  StdoutCapture out;
  // An array cannot be converted to text, so the exception comes before the mode is assigned and
  // it stays 1.
  EXPECT_THROW(device->InitSetting(ParseJson(R"({"appSetting":{"b_mode":[5]}})")),
               Json::LogicError);
  EXPECT_EQ(device->b_mode_, 1);
  EXPECT_THROW(device->InitSetting(ParseJson("[1, 2]")), Json::LogicError);
  // This time b_mode is good and is stored before the thresholds are read, so the device remains
  // in mode 5 although the call failed.
  EXPECT_THROW(device->InitSetting(ParseJson(R"({"appSetting":{"b_mode":"5"},)"
                                             R"("thresholdSetting":{"a":{"ID":{},)"
                                             R"("SignalName":"室外温度"}}})")),
               Json::LogicError);
  EXPECT_EQ(device->b_mode_, 5);
  // Settings without b_mode keep the current mode, and mode 5 would not search for a file. The
  // mode is put back by hand so that the broken YAML is opened.
  device->b_mode_ = 1;
  WriteFile("./ini/ventaro.yaml", "AI: [unclosed\n");
  EXPECT_THROW(device->InitSetting(ParseJson("{}")), YAML::ParserException);
  out.Take();
  // Four calls failed at different stages, and none of them got as far as the base class.
  EXPECT_EQ(BaseSettingCalls(), 0u);
  EXPECT_EQ(DataIdOf(*device), 12u);
}

}  // namespace

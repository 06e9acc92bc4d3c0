// The shipped example configuration as a site uses it: settings documents
// and definition files copied as they are, run through ventaro-host against
// ventaro-sim; and configuration that the plug-in refuses.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <tuple>

#include "../support/alarm_bits.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

// Runs the example settings and definition files through the host program and checks the calls
// recorded in its trace. The fixture starts a simulator with chosen registers, copies a definition
// file into place where the mode needs one, and then runs the harness from the same scratch
// directory. The mode tests compare alarm and signal calls with complete expected lists, so an
// extra report fails as well as a missing one. The last test gives broken configuration and
// expects a refusal before the first round.
const std::string kExamples = VENTARO_EXAMPLES_DIR;
constexpr int kExitSettingsRefused = 5;

// The board's built-in alarms in the order the plug-in reports them; the
// example files give them the ids A00500000001 to A00500000028 in this order.
const std::array<test_support::AlarmBit, 28>& kBuiltInAlarms = test_support::kBoardAlarmBits;

// The example ids are numbered: T00300000001 to T00300000068 for the analog
// signals, A00500000001 to A00500000028 for the alarms.
constexpr int kExampleSignals = 68;
// The prefix holds all but the last two digits: "A005000000" and 4 give A00500000004. The buffer
// has room for 15 characters, and snprintf would cut a longer id.
std::string ExampleId(const char* prefix, int number) {
  char id[16];
  std::snprintf(id, sizeof id, "%s%02d", prefix, number);
  return id;
}

class ExampleConfiguration : public ::testing::Test {
 protected:
  // Board registers on top of the simulator's running board.
  void StartBoard(const std::vector<std::string>& settings) {
    // Port 0 lets the system choose a free port, so tests running side by side do not collide; Run
    // asks the simulator for the real address.
    std::vector<std::string> args{"--tcp", "127.0.0.1:0"};
    for (const std::string& s : settings) args.insert(args.end(), {"--set", s});
    sim = std::make_unique<Simulator>(dir, args);
    ASSERT_TRUE(sim->Ready()) << ReadFile(dir.File("sim.err"));
  }

  // Copies an example file to where the site puts it, under the working
  // directory of the harness.
  void Install(const std::string& example, const std::string& asName) {
    std::filesystem::create_directories(dir.File("ini"));
    // asName has to begin with ini/, the one directory created above.
    std::filesystem::copy_file(kExamples + "/" + example, dir.File(asName));
  }

  // StartBoard must have been called first, since sim is null until then. Definition files must be
  // installed by now too, because the harness looks for them at its start.
  HarnessRun Run(const std::string& settings, int rounds) {
    return RunHarness(dir, {"--tcp", sim->Address(), "--rounds", std::to_string(rounds),
                            "--interval", "0", "--settings", kExamples + "/" + settings});
  }

  // Declared before sim so that it is destroyed after it: the simulator keeps its files in this
  // directory.
  ScratchDir dir;
  std::unique_ptr<Simulator> sim;
};

// Source and target are separate because the INI example ships outside ini/ but must be installed
// there to be found.
struct DefinitionFile {
  const char* name;
  const char* example;
  const char* installedAs;
};

// Read in a failure report as the case name rather than a byte dump.
void PrintTo(const DefinitionFile& c, std::ostream* os) {
  *os << c.name;
}

// Runs the same test body for the YAML and the INI file, which must therefore lead to identical
// reports.
class Mode1Example : public ExampleConfiguration,
                     public ::testing::WithParamInterface<DefinitionFile> {};

TEST_P(Mode1Example, ReportsEveryBuiltInAlarmAndEveryAnalogSignalEachRound) {
  // Emergency stop and unit 5 filter blocked stand; unit 5 has removed dust 7 times.
  StartBoard({"17=0x0010", "1283=0x0040", "40=-7", "1284=7"});
  Install(GetParam().example, GetParam().installedAs);
  const HarnessRun run = Run("settings-mode1.json", 2);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Proves that the installed file was the one read, not merely that the reports look right.
  EXPECT_NE(
      run.diag.find(std::string("parse ini/yaml filename:./") + GetParam().installedAs + "\n"),
      std::string::npos)
      << run.diag;

  const auto rounds = Rounds(run.trace);
  ASSERT_EQ(rounds.size(), 2u);
  for (std::size_t r = 0; r < rounds.size(); ++r) {
    SCOPED_TRACE("round " + std::to_string(r + 1));
    const auto alarms = CallsNamed(rounds[r], "CheckThresholdBool");
    // Must stop the test on a mismatch, since the loop uses the same index for kBuiltInAlarms.
    ASSERT_EQ(alarms.size(), kBuiltInAlarms.size());
    for (std::size_t i = 0; i < alarms.size(); ++i) {
      SCOPED_TRACE(kBuiltInAlarms[i].label);
      const Json::Value& args = alarms[i]["args"];
      const std::string id = ExampleId("A005000000", static_cast<int>(i + 1));
      EXPECT_EQ(args[0].asInt(), 2);
      EXPECT_EQ(args[1].asString(), id);
      EXPECT_EQ(args[2].asString(), id);
      EXPECT_EQ(args[3].asString(), kBuiltInAlarms[i].label);
      EXPECT_EQ(args[4].asString(), kBuiltInAlarms[i].label);
      // Indexes 3 and 27 are the two alarms set on the board, emergency stop and unit 5 filter
      // blocked, with the ids A00500000004 and A00500000028. The others must be reported too, as
      // not active.
      EXPECT_EQ(args[5].asBool(), i == 3 || i == 27);
      EXPECT_EQ(args[6].asInt(), static_cast<int>(i + 1));
    }

    // Each analog signal under its derived id: 4th character 6, 9th 1.
    const auto signals = CallsNamed(rounds[r], "CheckThreshold");
    std::set<std::string> ids;
    std::map<std::string, float> values;
    for (const Json::Value& call : signals) {
      ids.insert(call["args"][0].asString());
      values[call["args"][1].asString()] = call["args"][2].asFloat();
      EXPECT_EQ(call["args"][3].asInt(), 1);
    }
    std::set<std::string> expected;
    // For signal 1 the configured T00300000001 becomes T00600001001.
    for (int n = 1; n <= kExampleSignals; ++n) expected.insert(ExampleId("T006000010", n));
    // The set alone would hide a signal reported twice, so the number of calls is checked as well.
    EXPECT_EQ(signals.size(), static_cast<std::size_t>(kExampleSignals));
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(values["室外温度"], 18.6f);
    // Set as -7 on register 40, so the sign must survive the unsigned 16-bit transfer.
    EXPECT_EQ(values["机房微压差"], -7.0f);
    EXPECT_EQ(values["空调联动温度"], 28.0f);
    EXPECT_EQ(values["电表1有功功率"], 520.0f);
    EXPECT_EQ(values["新风设备5累计完成除尘次数"], 7.0f);
  }
}

// The lambda puts Yaml or Ini into the test name in place of a number.
INSTANTIATE_TEST_SUITE_P(
    Shipped, Mode1Example,
    ::testing::Values(DefinitionFile{"Yaml", "ini/ventaro.yaml", "ini/ventaro.yaml"},
                      DefinitionFile{"Ini", "ini-alt/ventaro.ini", "ini/ventaro.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

// Limits that are kept must be reported as well as those that are broken, so the expected list
// names all ten, two of them active. An active one also carries a text with the value and the
// threshold.
TEST_F(ExampleConfiguration, Mode5ReportsEachConfiguredLimitWithSequenceOne) {
  // Outdoor temperature 46.0 over its limit of 45; room pressure 3 under 5.
  StartBoard({"19=460", "40=3"});
  const HarnessRun run = Run("settings-mode5.json", 1);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  using Report = std::tuple<std::string, std::string, int, bool, std::string>;
  // A set leaves the order of the reports open; it also merges equal ones, which is why the calls
  // are counted separately below.
  std::set<Report> reports;
  for (const Json::Value& call : CallsNamed(run.trace, "CheckThresholdBool")) {
    const Json::Value& args = call["args"];
    EXPECT_EQ(args[6].asInt(), 1) << args[2].asString();
    reports.emplace(args[1].asString(), args[2].asString(), args[0].asInt(), args[5].asBool(),
                    args[4].asString());
  }
  // An id is the signal's configured id plus three digits. 46 over 45 raises T00300000001 with
  // 001, and 3 under 5 raises T00300000016 with 003; the limits that hold have an empty text.
  const std::set<Report> expected = {
      {"室外温度", "T00300000001001", 2, true, "当前值46高于阈值:45"},
      {"室外温度", "T00300000001003", 2, false, ""},
      {"室内最高温度", "T00300000004001", 3, false, ""},
      {"室内最高温度", "T00300000004002", 1, false, ""},
      {"室内最高温度", "T00300000004003", 3, false, ""},
      {"机房微压差", "T00300000016003", 3, true, "当前值3低于阈值:5"},
      {"机房微压差", "T00300000016004", 2, false, ""},
      {"PM2.5 实测浓度", "T00300000018001", 3, false, ""},
      {"PM2.5 实测浓度", "T00300000018002", 2, false, ""},
      {"室外湿度", "T00300000002001", 3, false, ""},
  };
  EXPECT_EQ(reports, expected);
  EXPECT_EQ(CallsNamed(run.trace, "CheckThresholdBool").size(), expected.size());
  // Mode 5 neither reads definition files nor checks analog signals.
  EXPECT_TRUE(CallsNamed(run.trace, "CheckThreshold").empty());
  EXPECT_EQ(run.diag.find("parse ini/yaml filename:"), std::string::npos) << run.diag;
}

// In this mode the alarm ids show up in the diagnostic log and not as calls, so the log lines are
// the evidence that the settings were read.
TEST_F(ExampleConfiguration, Mode3RecordsTheCompositeAlarmIdsAndChecksNothing) {
  StartBoard({});
  const HarnessRun run = Run("settings-mode3.json", 1);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* line : {
           "mobile:outdoor_temperature:0418001001;T00300000001;1; level:0 value:0\n",
           "mobile:indoor_temperature:0418001002;T00300000004;1; level:0 value:0\n",
           "mobile:room_pressure:0418001003;T00300000016;1; level:0 value:0\n",
           "mobile:pm25:0418001004;T00300000018;1; level:0 value:0\n",
           "mobile:outdoor_humidity:0418001005;T00300000002;1; level:0 value:0\n",
       }) {
    EXPECT_NE(run.diag.find(line), std::string::npos) << line << run.diag;
  }
  EXPECT_EQ(run.diag.find(" is missing"), std::string::npos) << run.diag;
  EXPECT_TRUE(CallsNamed(run.trace, "CheckThresholdBool").empty());
  EXPECT_TRUE(CallsNamed(run.trace, "CheckThreshold").empty());
  // One saved history entry shows that the round did run, so the empty lists above are not the
  // result of a run that stopped early.
  EXPECT_EQ(CallsNamed(run.trace, "SaveDeviceHistory").size(), 1u);
}

// Each case must end with the exit status for refused settings and a single line naming the file
// at fault. The case with 1.yaml and ventaro.yaml proves the search order: the second file is
// good, so an error can arise only if the first is read.
TEST(RefusedConfiguration, StopsTheHarnessWithOneLineBeforeAnyRound) {
  struct File {
    std::string name;  // under ini/
    const char* content;
  };
  struct Case {
    const char* what;
    std::string settings;
    std::vector<File> files;
    std::string says;
  };
  const std::string mode1 = R"({"appSetting": {"b_mode": "1"}})";
  const char* goodYaml = "AI:\n  室外温度: T00300000001,室外温度\n";
  // Both sections are required in an INI file; this one lacks [ALARM] and is refused for it.
  const char* iniWithoutAlarm = "[AI]\n室外温度=T00300000001,室外温度\n";
  const std::vector<Case> cases = {
      {"a mode that is not text",
       R"({"appSetting": {"b_mode": {"x": 1}}})",
       {},
       "InitSetting failed with settings file settings.json: JSON error: "},
      {"a limit that is not text",
       R"({"appSetting": {"b_mode": "5"}, "thresholdSetting": {"t": {"ID": ["T1"],
           "SignalName": "室外温度"}}})",
       {},
       "InitSetting failed with settings file settings.json: JSON error: "},
      {"YAML that does not parse",
       mode1,
       {{"ventaro.yaml", "AI: [unclosed\n"}},
       "InitSetting failed on definition file ./ini/ventaro.yaml: YAML definition error: "},
      {"a YAML signal given as a list",
       mode1,
       {{"ventaro.yaml", "AI:\n  室外温度: [a, b]\n"}},
       "InitSetting failed on definition file ./ini/ventaro.yaml: YAML definition error: "},
      {"the board's own file before the model's",
       mode1,
       {{"1.yaml", "AI: [unclosed\n"}, {"ventaro.yaml", goodYaml}},
       "InitSetting failed on definition file ./ini/1.yaml: YAML definition error: "},
      {"an INI file without ALARM",
       mode1,
       {{"ventaro.ini", iniWithoutAlarm}},
       "InitSetting failed on definition file ./ini/ventaro.ini: INI definition error: "},
      {"an INI file in the vendor directory",
       mode1,
       {{"ostrand/ventaro.ini", iniWithoutAlarm}},
       "InitSetting failed on definition file ./ini/ostrand/ventaro.ini: INI definition error: "},
      {"an INI key given twice",
       mode1,
       {{"ventaro.ini",
         "[AI]\n室外温度=T00300000001,室外温度\n室外温度=T00300000002,室外温度\n[ALARM]\n外部急停="
         "A00500000004\n"}},
       "InitSetting failed on definition file ./ini/ventaro.ini line 3: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Simulator sim(dir, {"--tcp", "127.0.0.1:0"});
    // With a board ready to answer, a failed run cannot be put down to the line.
    ASSERT_TRUE(sim.Ready());
    WriteFile(dir.File("settings.json"), c.settings);
    for (const File& file : c.files) {
      const std::filesystem::path path = dir.File("ini/" + file.name);
      // A name such as ostrand/ventaro.ini needs its subdirectory, so the parent of the full path
      // is created and not just ini/.
      std::filesystem::create_directories(path.parent_path());
      WriteFile(path.string(), file.content);
    }
    const HarnessRun run =
        RunHarness(dir, {"--tcp", sim.Address(), "--rounds", "1", "--settings", "settings.json"});
    EXPECT_EQ(run.exitCode, kExitSettingsRefused);
    const auto lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    // Position 0 makes this a prefix check; the rest of the line is the parser's own wording and
    // is left open.
    EXPECT_EQ(lines[0].find("ventaro-host: " + c.says), 0u) << lines[0];
    EXPECT_TRUE(run.out.empty()) << run.out;
    // No round in the trace means that the refusal came before the board was polled.
    EXPECT_TRUE(Rounds(run.trace).empty());
  }
}

}  // namespace
}  // namespace e2e

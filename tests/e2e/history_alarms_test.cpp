// ventaro-host as the site host: alarm states, history and its reload at a
// restart, report settings for analog values.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "support/history_db.hpp"
#include "support/json_lines.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

const std::filesystem::path kExamples = VENTARO_EXAMPLES_DIR;

// Record offset of register 19, the outdoor temperature in signed tenths.
constexpr std::size_t kOutdoorTemperatureOffset = 20;
constexpr std::size_t kStampOffset = 236;

// An upper limit on the outdoor temperature: raised at 30 °C, cleared at 28.
constexpr const char* kMode5Settings = R"({
  "appSetting": {"b_mode": "5"},
  "thresholdSetting": {
    "outdoor_temperature": {
      "ID": "T00300000001",
      "SignalName": "室外温度",
      "UpValue": "30",
      "UpReconverValue": "28",
      "UpAlarmLevel": "2"
    }
  }
})";

int ByteOf(const std::string& hex, std::size_t offset) {
  return std::stoi(hex.substr(2 * offset, 2), nullptr, 16);
}

int OutdoorTemperatureTenths(const std::string& recordHex) {
  return static_cast<std::int16_t>(ByteOf(recordHex, kOutdoorTemperatureOffset) |
                                   ByteOf(recordHex, kOutdoorTemperatureOffset + 1) << 8);
}

// Year, month, day, hour, minute, second of a record's time stamp.
std::tuple<int, int, int, int, int, int> Stamp(const std::string& recordHex) {
  const auto at = [&recordHex](std::size_t i) { return ByteOf(recordHex, kStampOffset + i); };
  return {at(0) | at(1) << 8, at(2), at(3), at(4), at(5), at(6)};
}

std::vector<std::string> HandedRecords(const std::vector<Json::Value>& trace) {
  std::vector<std::string> records;
  for (const Json::Value& call : CallsNamed(trace, "SendSP")) {
    records.push_back(call["args"][1].asString());
  }
  return records;
}

// Waits until the last record the harness handed over carries this outdoor
// temperature, so the test follows the rounds instead of guessing their
// timing.
bool WaitForRoundAt(const std::string& tracePath, int tenths) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto records = HandedRecords(ReadTrace(tracePath));
    if (!records.empty() && records.back().size() == 2 * 243 &&
        OutdoorTemperatureTenths(records.back()) == tenths) {
      return true;
    }
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(HistoryAndAlarms, AnAlarmRaisedAndClearedIsStoredRoundByRoundAndReloadedAtRestart) {
  ScratchDir dir;
  const std::string settings = dir.File("site.json");
  const std::string history = dir.File("history.db");
  const std::string trace = dir.File("trace.jsonl");
  WriteFile(settings, kMode5Settings);

  // The board's outdoor temperature moves over the limit and back: 25, 31,
  // 29 (still above the recovery value), 27 °C. The simulator takes its
  // values at start, so each step is a new simulator on the same port; the
  // harness loses a round or so to each change and goes on.
  const int steps[] = {250, 310, 290, 270};
  auto board = std::make_unique<Simulator>(
      dir, std::vector<std::string>{"--tcp", "127.0.0.1:0", "--set", "19=250"});
  ASSERT_TRUE(board->Ready()) << ReadFile(dir.File("sim.err"));
  const std::string address = board->Address();

  ChildProcess::Launch launch;
  launch.argv = {HostPath(),  "--tcp",    address,    "--settings", settings,     "--history",
                 history,     "--alarms", "--rounds", "200",        "--interval", "0.05",
                 "--timeout", "500",      "--trace",  trace,        "--diag",     dir.File("diag")};
  launch.stdoutPath = dir.File("alarms.jsonl");
  launch.stderrPath = dir.File("host.err");
  ChildProcess host(launch);
  for (int tenths : steps) {
    if (tenths != steps[0]) {
      board->Stop();
      board = std::make_unique<Simulator>(
          dir, std::vector<std::string>{"--tcp", address, "--set", "19=" + std::to_string(tenths)});
      ASSERT_TRUE(board->Ready()) << ReadFile(dir.File("sim.err"));
    }
    ASSERT_TRUE(WaitForRoundAt(trace, tenths)) << tenths << ": " << ReadFile(dir.File("host.err"));
  }
  host.Signal(SIGTERM);
  ASSERT_EQ(host.Wait(5s), 0) << ReadFile(dir.File("host.err"));

  // Each restart of the board is an offline and an online line around the
  // rounds it missed; the alarm lines among them are the raise and the clear.
  std::vector<std::string> alarmLines;
  std::vector<std::string> lineEvents;
  for (const std::string& line : WithoutTimes(Lines(ReadFile(dir.File("alarms.jsonl"))))) {
    Json::Value event;
    ASSERT_TRUE(ParseJsonLine(line, event)) << line;
    const std::string kind = event["event"].asString();
    if (kind == "offline" || kind == "online") {
      lineEvents.push_back(kind);
      if (kind == "offline") {
        EXPECT_FALSE(event["reason"].asString().empty()) << line;
      }
    } else {
      alarmLines.push_back(line);
    }
  }
  EXPECT_EQ(lineEvents, (std::vector<std::string>{"offline", "online", "offline", "online",
                                                  "offline", "online"}));
  EXPECT_EQ(alarmLines,
            (std::vector<std::string>{
                "{\"event\":\"raise\",\"label\":\"室外温度\",\"id\":\"T00300000001001\","
                "\"level\":2,\"value\":\"31\",\"message\":\"当前值31高于阈值:30\"}",
                "{\"event\":\"clear\",\"label\":\"室外温度\",\"id\":\"T00300000001001\","
                "\"level\":2,\"value\":\"27\",\"message\":\"\"}"}));

  // One row per completed round: the record of that round, byte for byte.
  const std::string err = ReadFile(dir.File("host.err"));
  const std::vector<std::string> handed = HandedRecords(ReadTrace(trace));
  const std::vector<StoredRow> rows = StoredRows(history);
  ASSERT_EQ(rows.size(), handed.size());
  EXPECT_NE(err.find("rounds: " + std::to_string(rows.size()) + " completed"), std::string::npos)
      << err;
  EXPECT_NE(err.find("history: " + std::to_string(rows.size()) + " stored, 0 failed"),
            std::string::npos)
      << err;
  std::vector<int> temperatures;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].dataId, 1);
    EXPECT_EQ(rows[i].recordHex, handed[i]) << "row " << i;
    const int tenths = OutdoorTemperatureTenths(rows[i].recordHex);
    if (temperatures.empty() || temperatures.back() != tenths) temperatures.push_back(tenths);
  }
  EXPECT_EQ(temperatures, std::vector<int>(std::begin(steps), std::end(steps)));

  // A restarted host hands the newest stored record to the device before it
  // polls: the device reports it at once, stamped anew, and the history
  // gains only the new round.
  const HarnessRun restart =
      RunHarness(dir, {"--tcp", address, "--settings", settings, "--history", history, "--alarms",
                       "--rounds", "1", "--interval", "0"});
  ASSERT_EQ(restart.exitCode, 0) << restart.err;
  const auto firstRead = std::find_if(restart.trace.begin(), restart.trace.end(), [](auto& c) {
    return c["call"].asString() == "modbus_read_registers";
  });
  const std::vector<Json::Value> beforePolling(restart.trace.begin(), firstRead);
  const std::vector<std::string> reloaded = HandedRecords(beforePolling);
  ASSERT_EQ(reloaded.size(), 1u) << restart.err;
  const std::string& newest = rows.back().recordHex;
  EXPECT_EQ(reloaded[0].substr(0, 2 * kStampOffset), newest.substr(0, 2 * kStampOffset));
  EXPECT_GE(Stamp(reloaded[0]), Stamp(newest));
  EXPECT_EQ(CallsNamed(beforePolling, "SaveDeviceHistory").size(), 1u);
  EXPECT_NE(restart.err.find("history: loaded the record of data id 1 stored at "),
            std::string::npos)
      << restart.err;
  EXPECT_EQ(StoredRows(history).size(), rows.size() + 1);
  // 27 °C: the reloaded state is not in alarm, so there is nothing to raise.
  EXPECT_EQ(restart.out, "");
}

TEST(HistoryAndAlarms, TheExampleReportSettingsReportEachConfiguredSignalOnce) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.File("ini"));
  std::filesystem::copy_file(kExamples / "ini" / "ventaro.yaml", dir.File("ini/ventaro.yaml"));
  Simulator board(dir, {"--tcp", "127.0.0.1:0", "--scenario",
                        std::string(VENTARO_SCENARIOS_DIR) + "/alarms.json"});
  ASSERT_TRUE(board.Ready());
  const HarnessRun run = RunHarness(
      dir, {"--tcp", board.Address(), "--ao-settings", (kExamples / "ao-settings.json").string(),
            "--alarms", "--rounds", "2", "--interval", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  // Each key of the example names one signal of the example definitions,
  // by its derived id or its own; each is due at once (never reported), and
  // not again a round later with the same value.
  std::multiset<std::string> reported;
  std::vector<std::string> raised;
  Json::CharReaderBuilder builder;
  for (const std::string& line : Lines(run.out)) {
    Json::Value event;
    std::istringstream in(line);
    ASSERT_TRUE(Json::parseFromStream(builder, in, &event, nullptr)) << line;
    if (event["event"] == "report") reported.insert(event["id"].asString());
    if (event["event"] == "raise") raised.push_back(event["label"].asString());
  }
  EXPECT_EQ(reported, (std::multiset<std::string>{"T00300000001", "T00300000002", "T00300000004",
                                                  "T00300000016", "T00300000018", "T00300000046"}));
  EXPECT_EQ(CallsNamed(run.trace, "CheckAOReport").size(), reported.size());
  // The scenario's built-in alarms are raised once each, under their labels.
  EXPECT_EQ(std::count(raised.begin(), raised.end(), "外部急停"), 1);
  EXPECT_EQ(std::count(raised.begin(), raised.end(), "卷轴/吸尘电机故障"), 1);
  EXPECT_EQ(raised.size(), 11u) << run.out;
}

TEST(HistoryAndAlarms, UnusableHistoryOrReportSettingsStopTheHarnessWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--history", "notes.txt"}, 7, "history database notes.txt: file is not a database"},
      {{"--history", "missing/history.db"}, 7, "history database missing/history.db: unable to"},
      {{"--ao-settings", "missing.json"}, 2, "cannot read report settings file missing.json"},
      {{"--ao-settings", "notes.txt"}, 2, "report settings file notes.txt is not valid JSON"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile(dir.File("notes.txt"), "site notes, not a database\n");
    std::vector<std::string> args{"--tcp", "127.0.0.1:9", "--rounds", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const HarnessRun run = RunHarness(dir, args);
    EXPECT_EQ(run.exitCode, c.status) << c.says;
    const auto lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_EQ(ReadFile(dir.File("notes.txt")), "site notes, not a database\n");
  }

  ScratchDir dir;
  const HarnessRun help = RunHarness(dir, {"--help"});
  for (const char* option : {"--history", "--alarms", "--ao-settings", "7 history database"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace e2e

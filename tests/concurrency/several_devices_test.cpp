// A site host with several serial lines drives a device per line, each on a
// thread of its own, and all of them write their diagnostic lines to the one
// standard output. Each line must come out whole, as one of the forms the
// plug-in writes, however the threads meet.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plugin/ventaro.hpp"
#include "vhost/device_hooks.hpp"
#include "vhost/exchange.hpp"
#include "vhost/scripted_transport.hpp"

namespace {

// "rvSize is N" with N of one to three digits: the rule count depends on the
// round, so any count is one form.
bool IsRuleCountLine(const std::string& line) {
  const std::string prefix = "rvSize is ";
  if (line.rfind(prefix, 0) != 0) return false;
  const std::string digits = line.substr(prefix.size());
  return !digits.empty() && digits.size() <= 3 &&
         digits.find_first_not_of("0123456789") == std::string::npos;
}

constexpr int kDevices = 6;
constexpr int kIterations = 400;
constexpr int kReloadEvery = 25;
constexpr int kFailEvery = 97;  // every n-th request on a line goes unanswered

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(text, value)) << text;
  return value;
}

// What one device's thread did, and so which lines it wrote how often.
struct DeviceRun {
  unsigned dataId = 0;
  int settings = 0;
  int loads = 0;
  int rounds = 0;
  int failures = 0;
  int commands = 0;

  void AddExpectedLines(std::map<std::string, int>& lines) const {
    const std::string id = std::to_string(dataId);
    for (const char* mode : {"3", "5"}) lines["InitSetting " + id + " b_mode_:" + mode] += settings;
    for (const char* line : {"here 1", "here 2", "here s1", "mobile:s1:;7;1; level:0 value:0"}) {
      lines[line] += settings;
    }
    lines[id + " NMAlarmID is missing"] += settings;
    lines["alarmSignalIdMap_ 外部急停 : A00000004"] += loads;
    lines["AI " + id] += loads;
    lines["first:室外温度 second:T00000001 name:室外温度"] += loads;
    lines["rvSize is #"] += rounds;
    lines["SPModbus get error"] += failures;
    lines["ventaro::DeviceIoControl 0"] += commands;
  }
};

class SeveralDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ventaro-devices-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    definitionFile_ = (directory_ / "ventaro.ini").string();
    std::ofstream(definitionFile_) << "[AI]\n室外温度=T00000001,室外温度\n"
                                      "[ALARM]\n外部急停=A00000004\n";
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // One board on one line: settings now and then, a poll round, a command.
  void Drive(DeviceRun& run) {
    ventaro device;
    vhost::AssignDataId(device, run.dataId);
    vhost::ScriptedTransport board;
    for (int i = kFailEvery; i < kIterations * 20; i += kFailEvery) {
      board.FailAt(
          i, vhost::ExchangeResult::Failure(vhost::ExchangeResult::Kind::Timeout, "no answer"));
    }
    const Json::Value modeThree = ParseJson(
        R"({"appSetting":{"b_mode":"3"},"thresholdSetting":{"s1":{"ID":"7","SignalNumber":"1"}}})");
    const Json::Value modeFive = ParseJson(R"({"appSetting":{"b_mode":"5"}})");
    for (int i = 0; i < kIterations; ++i) {
      if (i % kReloadEvery == 0) {
        device.InitSetting(modeThree);
        device.InitSetting(modeFive);
        ++run.settings;
        device.b_mode_ = 1;
        device.LoadDefinitionFile(definitionFile_);
        ++run.loads;
      }
      board.registers[17] = static_cast<std::uint16_t>(i);
      device.RefreshStatus();
      if (vhost::RunExchange(device, board).completed) {
        ++run.rounds;
      } else {
        ++run.failures;
      }
      char out[4];
      int written = 0;
      device.DeviceIoControl(0, nullptr, 0, out, sizeof out, written);
      ++run.commands;
    }
  }

  std::filesystem::path directory_;
  std::string definitionFile_;
};

TEST_F(SeveralDevices, EveryLineOnStandardOutputIsWhole) {
  std::vector<DeviceRun> runs(kDevices);
  for (int d = 0; d < kDevices; ++d) runs[d].dataId = 1001 + static_cast<unsigned>(d);
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (DeviceRun& run : runs) threads.emplace_back([this, &run] { Drive(run); });
  for (std::thread& t : threads) t.join();
  const std::string output = testing::internal::GetCapturedStdout();

  std::map<std::string, int> expected;
  for (const DeviceRun& run : runs) run.AddExpectedLines(expected);
  std::map<std::string, int> seen;
  std::vector<std::string> strays;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::string form = IsRuleCountLine(line) ? "rvSize is #" : line;
    if (expected.count(form) == 0 && strays.size() < 5) strays.push_back(line);
    ++seen[form];
  }
  EXPECT_TRUE(strays.empty()) << "lines of no known form, the first: " << strays.front();
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(output.empty() || output.back() != '\n');
}

}  // namespace

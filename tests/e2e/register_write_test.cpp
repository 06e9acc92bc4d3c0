// Register writes from ventaro-host through the plug-in to ventaro-sim, and
// what the next round shows of them.
#include <gtest/gtest.h>

#include "support/json_lines.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

// Runs the host against a simulated board and checks register writes in the JSON lines on standard
// output, the call trace, the summary on standard error and the exit code. The fixture starts a
// TCP simulator for each test and gives its runs two rounds at interval 0, so that a write lands
// between two views and the second one shows its effect. Separate tests cover a serial line, a
// unit id the simulator was not started with, and command lines that are refused before a write is
// tried.
constexpr int kExitWriteNotAcknowledged = 6;
constexpr int kExitNoRoundCompleted = 8;

// Standard output of a run with --view and writes after round 1: the first
// round's view, one line per write, the second round's view.
struct WriteRunOutput {
  Json::Value before;
  std::vector<Json::Value> writes;
  Json::Value after;
};

// One write gives three lines: the first view, the write at index 1, the second view. On any other
// count the test is marked failed and an empty result comes back, so callers assert the size of
// writes before they look at the views.
WriteRunOutput SplitOutput(const HarnessRun& run, std::size_t writes) {
  const std::vector<Json::Value> lines = ParseJsonLines(run.out);
  WriteRunOutput output;
  EXPECT_EQ(lines.size(), writes + 2) << run.out;
  // EXPECT_EQ does not stop the function, and ASSERT_EQ needs one that returns void. This return
  // keeps front() and back() off an empty vector.
  if (lines.size() != writes + 2) return output;
  output.before = lines.front()["view"];
  output.writes.assign(lines.begin() + 1, lines.end() - 1);
  output.after = lines.back()["view"];
  return output;
}

class RegisterWrites : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs against a simulator that
  // did not start.
  void SetUp() override { ASSERT_TRUE(sim.Ready()) << ReadFile(dir.File("sim.err")); }

  HarnessRun Run(std::vector<std::string> args) {
    // The common options go in front, so the writes keep the order in which the test lists them.
    args.insert(args.begin(), {"--tcp", sim.Address(), "--rounds", "2", "--interval", "0"});
    return RunHarness(dir, args);
  }

  // Declared before sim because sim is built from it; members are destroyed in reverse, so the
  // simulator goes before its directory.
  ScratchDir dir;
  Simulator sim{dir, {"--tcp", "127.0.0.1:0"}};
};

// The view shows register 96 in tenths: 265 written reads as 26.5, against 28.0 before the write.
TEST_F(RegisterWrites, ASetPointWrittenAfterTheFirstRoundShowsInTheNextView) {
  const HarnessRun run = Run({"--view", "--write", "96=265"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const WriteRunOutput output = SplitOutput(run, 1);
  ASSERT_EQ(output.writes.size(), 1u);
  EXPECT_EQ(WithoutTime(Lines(run.out)[1]),
            "{\"write\":\"single\",\"address\":96,\"values\":[265],\"result\":1}");
  EXPECT_EQ(output.before["空调联动温度"].asDouble(), 28.0);
  EXPECT_EQ(output.after["空调联动温度"].asDouble(), 26.5);

  // The write went out between the two rounds, as the host would send it.
  const auto rounds = Rounds(run.trace);
  ASSERT_EQ(rounds.size(), 2u);
  const auto writes = CallsNamed(rounds[0], "modbus_write_register");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0]["args"][0].asInt(), 96);
  EXPECT_EQ(writes[0]["args"][1].asInt(), 265);
  // The trace counts the write to the first round, since it went out before the second began;
  // finding it here would mean it was sent late or twice.
  EXPECT_TRUE(CallsNamed(rounds[1], "modbus_write_register").empty());
  EXPECT_NE(run.diag.find("ventaro::DeviceIoControl 206\n"), std::string::npos) << run.diag;
  EXPECT_NE(run.err.find("ventaro-host: writes: 1 acknowledged, 0 not acknowledged as expected"),
            std::string::npos)
      << run.err;
}

TEST_F(RegisterWrites, MultipleWritesRunInCommandLineOrder) {
  // 0x60 is 96, so the first write fills registers 96 and 97, and the last one fills 256 to 258.
  // The addresses do not rise in step with the order given, so sorting by address would show up
  // below.
  const HarnessRun run = Run({"--view", "--write-multi", "0x60=300,0xFFFF", "--write", "106=7",
                              "--write-multi", "256=0,2,162", "--force"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const WriteRunOutput output = SplitOutput(run, 3);
  ASSERT_EQ(output.writes.size(), 3u);
  const std::vector<std::string> lines = WithoutTimes(Lines(run.out));
  EXPECT_EQ(lines[1],
            "{\"write\":\"multiple\",\"address\":96,\"values\":[300,65535],\"result\":1}");
  EXPECT_EQ(lines[2], "{\"write\":\"single\",\"address\":106,\"values\":[7],\"result\":1}");
  EXPECT_EQ(lines[3], "{\"write\":\"multiple\",\"address\":256,\"values\":[0,2,162],\"result\":1}");

  // 300 tenths are 30.0. 0xFFFF is read as signed, so it is -1 and shows as -0.1, while 7 in
  // register 106 is shown unscaled.
  EXPECT_EQ(output.after["空调联动温度"].asDouble(), 30.0);
  EXPECT_EQ(output.after["空调联动湿度"].asDouble(), -0.1);
  EXPECT_EQ(output.after["联动切换间隔"].asDouble(), 7.0);
  EXPECT_EQ(output.before["新风设备1型号"].asString(), "161");
  EXPECT_EQ(output.after["新风设备1已配置"].asString(), "否");
  EXPECT_EQ(output.after["新风设备1在线"].asString(), "无效值");
  EXPECT_EQ(output.after["新风设备1型号"].asString(), "162");

  // The single write uses another call, so two of the three writes are found here. The arguments
  // are the address, the register count and the raw bytes: 300 is 0x012C, which a little-endian
  // machine stores as 2c 01.
  const auto multi = CallsNamed(run.trace, "modbus_write_registers");
  ASSERT_EQ(multi.size(), 2u);
  EXPECT_EQ(multi[0]["args"][0].asInt(), 96);
  EXPECT_EQ(multi[0]["args"][1].asInt(), 2);
  // The values as the plug-in handed them on, in the machine's byte order.
  EXPECT_EQ(multi[0]["args"][2].asString(), "2c01ffff");
}

// Register 4863 is the last one. 4864 lies just past it, and five values from 4860 reach 4864, so
// that whole write is refused although its first four registers exist. Both rounds still complete,
// and only the exit code and the write line tell of the refusal.
TEST_F(RegisterWrites, AWriteTheBoardRefusesEndsTheRunNonZeroAfterTheRounds) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"--write", "4864=1", "--force"},
       "{\"write\":\"single\",\"address\":4864,\"values\":[1],\"result\":-1,\"error\":"
       "\"exception: write 4864+1: function 06: Illegal data address\"}"},
      {{"--write-multi", "4860=1,2,3,4,5", "--force"},
       "{\"write\":\"multiple\",\"address\":4860,\"values\":[1,2,3,4,5],\"result\":-1,\"error\":"
       "\"exception: write 4860+5: function 16: Illegal data address\"}"},
  };
  for (const Case& c : cases) {
    const HarnessRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, kExitWriteNotAcknowledged) << run.err;
    // Without --view the write line is the first output line; at() throws if there is none.
    EXPECT_EQ(WithoutTime(Lines(run.out).at(0)), c.line);
    EXPECT_NE(run.err.find("rounds: 2 completed, 0 failed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("writes: 0 acknowledged, 1 not acknowledged as expected"),
              std::string::npos)
        << run.err;
  }
}

TEST_F(RegisterWrites, TheLastRegisterOfTheBoardTakesAWriteAndOneFailureSpoilsTheExit) {
  const HarnessRun run =
      Run({"--force", "--write", "4863=5", "--write", "4864=5", "--write", "4862=6"});
  // One refusal among three writes is enough for exit code 6, even though the last write succeeds.
  EXPECT_EQ(run.exitCode, kExitWriteNotAcknowledged) << run.err;
  const std::vector<Json::Value> lines = ParseJsonLines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0]["result"].asInt(), 1);
  EXPECT_EQ(lines[1]["result"].asInt(), -1);
  // A refused write leaves the line in step for the next one.
  EXPECT_EQ(lines[2]["result"].asInt(), 1);
  EXPECT_NE(run.err.find("writes: 2 acknowledged, 1 not acknowledged as expected"),
            std::string::npos)
      << run.err;
}

// Both sides are given unit 7, and the pty pair is created before the simulator and outlives it.
// Register 96 is again shown in tenths, while 80 and 600 in registers 129 and 130 come out
// unscaled.
TEST(RegisterWritesOnRtu, AreAcknowledgedAndShowInTheNextView) {
  ScratchDir dir;
  PtyPair pty(dir);
  ASSERT_TRUE(pty.Ready()) << ReadFile(dir.File("socat.err"));
  Simulator sim(dir, {"--rtu", pty.BoardSide(), "--unit", "7"});
  ASSERT_TRUE(sim.Ready()) << ReadFile(dir.File("sim.err"));
  const HarnessRun run =
      RunHarness(dir, {"--rtu", pty.HostSide(), "--unit", "7", "--rounds", "2", "--interval", "0",
                       "--view", "--write", "96=265", "--write-multi", "129=80,600"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const WriteRunOutput output = SplitOutput(run, 2);
  ASSERT_EQ(output.writes.size(), 2u);
  EXPECT_EQ(output.writes[0]["result"].asInt(), 1);
  EXPECT_EQ(output.writes[1]["result"].asInt(), 1);
  EXPECT_EQ(output.after["空调联动温度"].asDouble(), 26.5);
  EXPECT_EQ(output.after["PM2.5 超限阈值"].asDouble(), 80.0);
  EXPECT_EQ(output.after["定时开机时间点"].asDouble(), 600.0);
}

// The simulator is unit 7 and the host asks for unit 3, so neither round completes. The write
// still gets its output line, with result -1, but the trace must hold no call for it.
TEST(RegisterWritesWithoutABoard, AreNeverSentWhenNoRoundCompletes) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0", "--unit", "7"});
  ASSERT_TRUE(sim.Ready());
  const HarnessRun run = RunHarness(dir, {"--tcp", sim.Address(), "--unit", "3", "--rounds", "2",
                                          "--interval", "0", "--write", "96=265"});
  // No round completed goes before a write not acknowledged.
  EXPECT_EQ(run.exitCode, kExitNoRoundCompleted) << run.err;
  EXPECT_EQ(WithoutTimes(Lines(run.out)),
            std::vector<std::string>{
                "{\"write\":\"single\",\"address\":96,\"values\":[265],\"result\":-1,"
                "\"error\":\"not sent: no poll round completed\"}"});
  EXPECT_TRUE(CallsNamed(run.trace, "modbus_write_register").empty());
}

TEST(RegisterWriteCommandLine, HelpExplainsTheWritesAndBadOnesAreRefused) {
  ScratchDir dir;
  const HarnessRun help = RunHarness(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // The last text ties the help to exit code 6, the value of kExitWriteNotAcknowledged.
  for (const char* text : {"--write ADDR=VALUE", "--write-multi ADDR=V1,V2,...", "6 a write"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  // Among these, 70000 does not fit 16 bits, 96 has no value and 0x has no digits. The test starts
  // no simulator: exit code 2 and a single line naming --write show that the argument was refused,
  // not the connection.
  for (const char* bad : {"96=70000", "96", "0x=1", "69=265", "97=-0x1"}) {
    const HarnessRun run = RunHarness(dir, {"--tcp", "127.0.0.1:1", "--write", bad});
    EXPECT_EQ(run.exitCode, 2) << bad;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("--write"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

}  // namespace
}  // namespace e2e

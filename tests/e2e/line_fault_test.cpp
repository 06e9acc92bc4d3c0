// Faults on the line to the board, played by ventaro-sim: the round that
// meets one fails through on_error with no hand-over and no history, and
// the next round reads the whole board again into a sound record.
#include <gtest/gtest.h>

#include <ostream>

#include "support/round_checks.hpp"
#include "support/simulated_line.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

constexpr int kTimeoutMs = 200;
// Longer than the timeout, so that the answer comes when the master has
// given up on it.
constexpr const char* kLateAnswer = "delay=250";

struct FaultCase {
  const char* name;
  bool rtu;
  const char* kind;
  std::size_t failingRead;  // index into kRoundReads
  int faultyRound;          // the rounds after it complete
  const char* summary;      // the errors line of the harness's summary
  const char* boardSays;    // how the board tells the fault it played
};

// Read in a failure report as the case name rather than a byte dump.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

std::size_t ReadAt(int address) {
  for (std::size_t i = 0; i < kRoundReads.size(); ++i) {
    if (kRoundReads[i].address == address) return i;
  }
  return kRoundReads.size();
}

class LineFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LineFault, CostsOnlyTheRoundThatMeetsIt) {
  const FaultCase& c = GetParam();
  ScratchDir dir;
  const auto registers = PatternedRegisters();
  WriteFile(dir.File("board.json"), ScenarioJson(registers));
  const int block = kRoundReads.at(c.failingRead).address;
  const std::string occurrence = std::to_string(c.faultyRound);
  const std::string fault =
      std::string(c.kind) + ":" + std::to_string(block) + ":" + occurrence + "-" + occurrence;
  SimulatedLine line(dir, c.rtu, {"--scenario", dir.File("board.json"), "--fault", fault});
  ASSERT_TRUE(line.Ready()) << line.BoardErr();

  const int rounds = c.faultyRound + 1;
  std::vector<std::string> args = line.HostArgs();
  args.insert(args.end(), {"--rounds", std::to_string(rounds), "--interval", "0", "--timeout",
                           std::to_string(kTimeoutMs)});
  const HarnessRun run = RunHarness(dir, args);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const auto byRound = Rounds(run.trace);
  ASSERT_EQ(byRound.size(), static_cast<std::size_t>(rounds)) << run.err;
  for (int r = 1; r <= rounds; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    const auto& round = byRound[static_cast<std::size_t>(r - 1)];
    if (r != c.faultyRound) {
      ExpectRoundReadTheBoard(round, 1, registers);
      continue;
    }
    // The blocks in order up to the one that failed, then nothing more.
    const auto reads = CallsNamed(round, "modbus_read_registers");
    ASSERT_EQ(reads.size(), c.failingRead + 1);
    for (std::size_t i = 0; i < reads.size(); ++i) {
      EXPECT_EQ(reads[i]["args"][0].asInt(), kRoundReads[i].address) << "read " << i;
    }
    EXPECT_TRUE(CallsNamed(round, "SendSP").empty());
    EXPECT_TRUE(CallsNamed(round, "SaveDeviceHistory").empty());
    EXPECT_TRUE(CallsNamed(round, "DoBatchCheckThreshold").empty());
  }
  EXPECT_EQ(CountLines(run.diag, "SPModbus get error"), 1u) << run.diag;
  EXPECT_EQ(CountLines(run.diag, "rvSize is 0"), static_cast<std::size_t>(rounds - 1));
  EXPECT_NE(run.err.find("rounds: " + std::to_string(rounds - 1) + " completed, 1 failed"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(c.summary), std::string::npos) << run.err;
  EXPECT_NE(line.BoardErr().find("register " + std::to_string(block) + ": " + c.boardSays),
            std::string::npos)
      << line.BoardErr();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LineFault,
    ::testing::Values(
        FaultCase{"SilentTcp", false, "silent", ReadAt(39), 1, "timeout 1,", "no answer"},
        FaultCase{"SilentRtu", true, "silent", ReadAt(0), 2, "timeout 1,", "no answer"},
        FaultCase{"CrcRtu", true, "crc", ReadAt(4608), 1, "crc 1,", "answer with a spoilt CRC"},
        FaultCase{"CrcRtuSecondRound", true, "crc", ReadAt(39), 2, "crc 1,",
                  "answer with a spoilt CRC"},
        FaultCase{"ExceptionTcp", false, "exception=4", ReadAt(25), 2, "exception 1 (code 4: 1)",
                  "exception 4"},
        FaultCase{"ExceptionRtu", true, "exception=2", ReadAt(4608), 1, "exception 1 (code 2: 1)",
                  "exception 2"},
        FaultCase{"LateTcp", false, kLateAnswer, ReadAt(96), 1, "timeout 1,", "answer 250 ms late"},
        FaultCase{"LateRtu", true, kLateAnswer, ReadAt(39), 2, "timeout 1,", "answer 250 ms late"},
        FaultCase{"DroppedTcp", false, "drop", ReadAt(39), 1, "connection 1,", "connection closed"},
        FaultCase{"DroppedTcpLastBlock", false, "drop", ReadAt(4608), 2, "connection 1,",
                  "connection closed"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e

// The plug-in, loaded by ventaro-host, polls ventaro-sim over loopback TCP
// and over RTU framing on a pseudo-terminal pair.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>
#include <ostream>

#include "support/json_lines.hpp"
#include "support/round_checks.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

// Differs from every unit number used here, so a record filed under the unit instead of the data
// id would be noticed.
constexpr std::uint32_t kDataId = 4711;

// The unit is given to both the simulator and the harness, so that they agree. The parity is used
// only when rtu is set; in the TCP cases it has no effect.
struct LineCase {
  const char* name;
  bool rtu;
  const char* parity;
  int unit;
};

// Read in a failure report as the case name rather than a byte dump.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class PollRounds : public ::testing::TestWithParam<LineCase> {};

// Sets up the board first and the harness second, on a line that both describe alike, then
// compares the calls traced in two rounds with the registers the board was given.
TEST_P(PollRounds, EachRoundReadsTheBoardIntoTheRecord) {
  const LineCase& c = GetParam();
  ScratchDir dir;
  const auto registers = PatternedRegisters();
  WriteFile(dir.File("board.json"), ScenarioJson(registers));
  const std::string unit = std::to_string(c.unit);

  // Stays empty for TCP. It is declared before the simulator so that it is destroyed after it, and
  // the pseudo-terminals outlast the process that has one of them open.
  std::unique_ptr<PtyPair> pty;
  std::vector<std::string> simArgs{"--scenario", dir.File("board.json"), "--unit", unit};
  if (c.rtu) {
    pty = std::make_unique<PtyPair>(dir);
    ASSERT_TRUE(pty->Ready()) << ReadFile(dir.File("socat.err"));
    simArgs.insert(simArgs.end(),
                   {"--rtu", pty->BoardSide(), "--baud", "9600", "--parity", c.parity});
  } else {
    simArgs.insert(simArgs.end(), {"--tcp", "127.0.0.1:0"});
  }
  // For TCP the simulator picks its own port, so the harness arguments that need sim.Address() are
  // put together only after Ready() has succeeded.
  Simulator sim(dir, simArgs);
  ASSERT_TRUE(sim.Ready()) << ReadFile(dir.File("sim.err"));

  std::vector<std::string> hostArgs{"--unit",    unit,   "--data-id",  std::to_string(kDataId),
                                    "--rounds",  "2",    "--interval", "0",
                                    "--timeout", "1000", "--view"};
  if (c.rtu) {
    hostArgs.insert(hostArgs.end(),
                    {"--rtu", pty->HostSide(), "--baud", "9600", "--parity", c.parity});
  } else {
    hostArgs.insert(hostArgs.end(), {"--tcp", sim.Address()});
  }
  const HarnessRun run = RunHarness(dir, hostArgs);

  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectRoundsReadTheBoard(run, 2, kDataId, registers);

  // Standard output holds one JSON document per completed round and nothing
  // of the plug-in's own lines, which went to the diagnostic file.
  const auto lines = Lines(run.out);
  // Counting raw lines as well as parsed views catches a stray line on standard output that the
  // count of views alone might not show.
  ASSERT_EQ(lines.size(), 2u) << run.out;
  const std::vector<Json::Value> views = ViewsOf(run.out);
  ASSERT_EQ(views.size(), 2u) << run.out;
  for (const Json::Value& view : views) EXPECT_TRUE(view.isObject()) << run.out;
  EXPECT_NE(run.diag.find("rvSize is "), std::string::npos) << run.diag;
  EXPECT_NE(run.err.find("round 2: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("rounds: 2 completed, 0 failed"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Lines, PollRounds,
                         ::testing::Values(LineCase{"Tcp", false, "none", 1},
                                           LineCase{"TcpUnit7", false, "none", 7},
                                           LineCase{"Rtu9600", true, "none", 1},
                                           LineCase{"Rtu9600EvenUnit7", true, "even", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// The board is unit 7 and is asked as unit 3. Over TCP it answers with exception code 11 instead
// of keeping silent, so the round must be counted as an exception and not as a timeout.
TEST(PollRoundsOnTcp, ABoardOfAnotherUnitAnswersWithAnException) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0", "--unit", "7"});
  ASSERT_TRUE(sim.Ready());
  const HarnessRun run =
      RunHarness(dir, {"--tcp", sim.Address(), "--unit", "3", "--rounds", "1", "--interval", "0"});
  ASSERT_EQ(run.exitCode, 8) << run.err;
  // The very first read is refused, so the round must end there.
  ExpectRoundsFailedOnFirstRead(run, 1);
  EXPECT_NE(run.err.find("exception 1 (code 11: 1)"), std::string::npos) << run.err;
}

// The interval runs from start to start, and none follows the last round.
TEST(PollRoundsOnTcp, RoundsStartOneIntervalApart) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0"});
  ASSERT_TRUE(sim.Ready());
  const HarnessRun run =
      RunHarness(dir, {"--tcp", sim.Address(), "--rounds", "3", "--interval", "0.25"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // All three rounds must have handed over a record, otherwise the elapsed time would say nothing
  // about complete rounds.
  EXPECT_EQ(CallsNamed(run.trace, "SendSP").size(), 3u);
  // Three starts are two intervals apart: 2 * 0.25 = 0.5 seconds at least. The upper bound is
  // loose on purpose, to leave room for starting the process on a slow machine.
  EXPECT_GE(run.elapsed.count(), 0.5);
  EXPECT_LT(run.elapsed.count(), 5.0);
}

}  // namespace
}  // namespace e2e

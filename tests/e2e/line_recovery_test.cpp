// A board that stays silent for a while, or is switched off and on again:
// the harness keeps polling at its interval, without a restart, and its
// rounds complete again as soon as the board answers.
#include <gtest/gtest.h>

#include <ostream>

#include "support/round_checks.hpp"
#include "support/simulated_line.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

constexpr int kTimeoutMs = 150;
constexpr double kIntervalSeconds = 0.25;

const std::vector<std::string> kPollArgs = {"--interval", std::to_string(kIntervalSeconds),
                                            "--timeout", std::to_string(kTimeoutMs)};

struct LineKind {
  const char* name;
  bool rtu;
  const char* failure;  // what a status line gives as the reason while the board is away
};

// Read in a failure report as the case name rather than a byte dump.
void PrintTo(const LineKind& c, std::ostream* os) {
  *os << c.name;
}

// Every round of the trace either stored its record once or handed over
// nothing at all, and the diagnostic output has one error line per failed
// round.
void ExpectWholeRoundsOnly(const HarnessRun& run, std::size_t completed, std::size_t failed) {
  const auto rounds = Rounds(run.trace);
  ASSERT_EQ(rounds.size(), completed + failed) << run.err;
  std::size_t stored = 0;
  for (const auto& round : rounds) {
    const std::size_t saved = CallsNamed(round, "SaveDeviceHistory").size();
    EXPECT_EQ(CallsNamed(round, "SendSP").size(), saved);
    EXPECT_LE(saved, 1u);
    stored += saved;
  }
  EXPECT_EQ(stored, completed);
  EXPECT_EQ(CountLines(run.diag, "SPModbus get error"), failed);
}

class BoardAway : public ::testing::TestWithParam<LineKind> {};

TEST_P(BoardAway, SilentForThreeRoundsThenTheRoundsCompleteAgain) {
  ScratchDir dir;
  SimulatedLine line(dir, GetParam().rtu, {"--fault", "silent:0:2-4"});
  ASSERT_TRUE(line.Ready()) << line.BoardErr();
  std::vector<std::string> args = line.HostArgs();
  args.insert(args.end(), {"--rounds", "6"});
  args.insert(args.end(), kPollArgs.begin(), kPollArgs.end());
  const HarnessRun run = RunHarness(dir, args);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const auto lines = Lines(run.err);
  for (int r = 1; r <= 6; ++r) {
    const bool silent = r >= 2 && r <= 4;
    const std::string prefix = "ventaro-host: round " + std::to_string(r) + ": ";
    const std::string outcome = silent ? "failed (timeout: read 0+2" : "completed";
    const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(prefix, 0) == 0 && l.find(outcome) != std::string::npos;
    });
    EXPECT_TRUE(found) << prefix << outcome << "\n" << run.err;
  }
  ExpectWholeRoundsOnly(run, 3, 3);
  // Round starts stay one interval apart while the board is silent.
  EXPECT_GE(run.elapsed.count(), 5 * kIntervalSeconds);
  EXPECT_LT(run.elapsed.count(), 5 * kIntervalSeconds + 3.0);
}

TEST_P(BoardAway, SwitchedOffAndOnTheHarnessResumesWithoutARestart) {
  ScratchDir dir;
  SimulatedLine line(dir, GetParam().rtu, {});
  ASSERT_TRUE(line.Ready()) << line.BoardErr();
  std::vector<std::string> args = line.HostArgs();
  args.insert(args.end(), {"--rounds", "0"});
  args.insert(args.end(), kPollArgs.begin(), kPollArgs.end());
  BackgroundHarness host(dir, args);
  ASSERT_TRUE(host.Started());

  ASSERT_TRUE(host.WaitForRounds("completed", 2, 10s)) << host.Err();
  ASSERT_EQ(line.StopBoard(), 0);
  const auto off = std::chrono::steady_clock::now();
  ASSERT_TRUE(host.WaitForRounds(std::string("failed (") + GetParam().failure, 3, 10s))
      << host.Err();
  const std::size_t completedBefore = CountRounds(host.Err(), "completed");
  ASSERT_TRUE(line.StartBoardAgain()) << line.BoardErr();
  const std::chrono::duration<double> away = std::chrono::steady_clock::now() - off;
  ASSERT_TRUE(host.WaitForRounds("completed", completedBefore + 2, 10s)) << host.Err();
  const HarnessRun run = host.Stop();
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const std::size_t completed = CountRounds(run.err, "completed");
  const std::size_t failed = CountRounds(run.err, "failed (");
  // While it is away every round fails for the same reason; the round under
  // way when it comes back may meet half a reply and fail for another.
  EXPECT_LE(failed - CountRounds(run.err, std::string("failed (") + GetParam().failure), 1u)
      << run.err;
  ExpectWholeRoundsOnly(run, completed, failed);
  // It kept trying at its interval, neither faster nor giving up.
  EXPECT_GE(failed, 3u);
  EXPECT_LE(static_cast<double>(failed), away.count() / kIntervalSeconds + 2) << run.err;
  EXPECT_NE(run.err.find("rounds: " + std::to_string(completed) + " completed, " +
                         std::to_string(failed) + " failed"),
            std::string::npos)
      << run.err;
}

INSTANTIATE_TEST_SUITE_P(Lines, BoardAway,
                         ::testing::Values(LineKind{"Tcp", false, "connection"},
                                           LineKind{"Rtu", true, "timeout"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e

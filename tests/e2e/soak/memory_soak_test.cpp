// A host that polls for years must not grow: ten thousand rounds back to
// back over loopback TCP, each stored in the history, and the harness's
// resident memory after round 10,000 is that after round 1,000.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/history_db.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

constexpr long kSettledRound = 1000;
constexpr long kLastRound = 10000;
constexpr double kAllowedGrowth = 0.05;

TEST(MemorySoak, TenThousandStoredRoundsLeaveTheResidentMemoryAsAfterTheFirstThousand) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0"});
  ASSERT_TRUE(sim.Ready()) << ReadFile(dir.File("sim.err"));
  const std::string history = dir.File("history.db");
  // No trace: its file would only measure the disk.
  BackgroundHarness host(dir,
                         {"--tcp", sim.Address(), "--history", history, "--rounds", "0",
                          "--interval", "0", "--timeout", "1000"},
                         BackgroundHarness::Trace::None);
  ASSERT_TRUE(host.Started());

  ASSERT_TRUE(host.WaitForRoundNumber(kSettledRound, 60s)) << host.Err();
  const long settledKb = ResidentKb(host.Pid());
  ASSERT_TRUE(host.WaitForRoundNumber(kLastRound, 120s)) << host.Err();
  const long lastKb = ResidentKb(host.Pid());
  const HarnessRun run = host.Stop();
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::printf("resident memory: %ld kB after round %ld, %ld kB after round %ld; %.1f s\n",
              settledKb, kSettledRound, lastKb, kLastRound, run.elapsed.count());
  RecordProperty("rss_kb_after_1000", std::to_string(settledKb));
  RecordProperty("rss_kb_after_10000", std::to_string(lastKb));
  ASSERT_GT(settledKb, 0);
  EXPECT_LT(std::labs(lastKb - settledKb), static_cast<long>(kAllowedGrowth * settledKb))
      << settledKb << " kB, then " << lastKb << " kB";

  // Nothing failed on the way, and every round is in the history.
  EXPECT_EQ(CountRounds(run.err, "failed ("), 0u) << run.err.substr(run.err.size() - 400);
  const std::size_t completed = CountRounds(run.err, "completed");
  EXPECT_GE(completed, static_cast<std::size_t>(kLastRound));
  EXPECT_EQ(StoredRows(history).size(), completed);
  EXPECT_EQ(IntegrityCheck(history), "ok");
}

}  // namespace
}  // namespace e2e

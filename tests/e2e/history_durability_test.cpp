// A host killed outright (power cut of the process, OOM killer, kill -9)
// in the middle of its rounds: the history it leaves is a sound SQLite
// database holding every round the host's trace shows as stored, and the
// next start goes on from the newest of them.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "support/history_db.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

constexpr std::size_t kStampOffset = 236;

// The records whose SaveDeviceHistory call the trace shows, round by round.
// Calls before the first round belong to the reload of the newest record
// at start, which is not stored again.
std::vector<std::string> TracedStores(const std::vector<Json::Value>& trace) {
  std::vector<std::string> records;
  for (const auto& round : Rounds(trace)) {
    for (const Json::Value& call : CallsNamed(round, "SaveDeviceHistory")) {
      records.push_back(call["args"][0].asString());
    }
  }
  return records;
}

std::vector<std::string> Reloaded(const std::vector<Json::Value>& trace) {
  const auto firstRound = std::find_if(trace.begin(), trace.end(), [](const Json::Value& call) {
    return call.isObject() && call["call"].asString() == "RefreshStatus";
  });
  std::vector<std::string> records;
  for (const Json::Value& call :
       CallsNamed(std::vector<Json::Value>(trace.begin(), firstRound), "SendSP")) {
    records.push_back(call["args"][1].asString());
  }
  return records;
}

TEST(HistoryDurability, AKilledHostLeavesASoundDatabaseWithEveryRoundItTracedAsStored) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0"});
  ASSERT_TRUE(sim.Ready()) << ReadFile(dir.File("sim.err"));
  const std::string history = dir.File("history.db");

  std::size_t storedBefore = 0;
  // Kills at different points of the rounds; each start opens what the last
  // kill left.
  for (int kill = 0; kill < 8; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill + 1));
    BackgroundHarness host(dir, {"--tcp", sim.Address(), "--history", history, "--rounds", "0",
                                 "--interval", "0", "--timeout", "1000"});
    ASSERT_TRUE(host.WaitForRounds("completed", 20, 10s)) << host.Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 37 * kill));
    ::kill(host.Pid(), SIGKILL);
    const HarnessRun run = host.Finish(5s);
    EXPECT_EQ(run.exitCode, -1) << "died of the signal";

    ASSERT_EQ(IntegrityCheck(history), "ok");
    const std::vector<StoredRow> rows = StoredRows(history);
    const std::vector<std::string> traced = TracedStores(run.trace);
    ASSERT_GE(traced.size(), 20u);
    // The store comes before the trace line, so the kill may fall between
    // the two: one row more than the trace shows, never one less.
    ASSERT_GE(rows.size(), storedBefore + traced.size());
    EXPECT_LE(rows.size(), storedBefore + traced.size() + 1);
    for (std::size_t i = 0; i < traced.size(); ++i) {
      ASSERT_EQ(rows[storedBefore + i].recordHex, traced[i]) << "round " << i + 1;
    }
    if (kill > 0) {
      // The start handed the newest record of the last run to the device.
      const std::vector<std::string> reloaded = Reloaded(run.trace);
      ASSERT_EQ(reloaded.size(), 1u);
      EXPECT_EQ(reloaded[0].substr(0, 2 * kStampOffset),
                rows[storedBefore - 1].recordHex.substr(0, 2 * kStampOffset));
    }
    storedBefore = rows.size();
  }
}

// The host records a store before it traces it. A store kept waiting by
// another writer shows that order for certain: while it waits, and after a
// kill during the wait, the trace shows nothing stored that the database
// lacks.
TEST(HistoryDurability, ARoundShowsAsStoredInTheTraceOnlyOnceItsRecordIsInTheDatabase) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0"});
  ASSERT_TRUE(sim.Ready()) << ReadFile(dir.File("sim.err"));
  const std::string history = dir.File("history.db");
  const std::vector<std::string> args = {"--tcp",    sim.Address(), "--history",  history,
                                         "--rounds", "1",           "--interval", "0"};
  ASSERT_EQ(RunHarness(dir, args).exitCode, 0);
  ASSERT_EQ(StoredRows(history).size(), 1u);

  HistoryWriteLock lock(history);
  ASSERT_TRUE(lock.Held());
  BackgroundHarness host(dir, args);
  // The round's last call before its store; the store then waits up to the
  // host's busy timeout of 2 s for the lock.
  const std::string trace = dir.File("trace.jsonl");
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (Rounds(ReadTrace(trace)).empty() ||
         CallsNamed(Rounds(ReadTrace(trace)).back(), "DoBatchCheckThreshold").empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << host.Err();
    std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(TracedStores(ReadTrace(trace)).empty());
  ::kill(host.Pid(), SIGKILL);
  const HarnessRun run = host.Finish(5s);
  EXPECT_TRUE(TracedStores(run.trace).empty());
  EXPECT_EQ(CountRounds(run.err, "completed"), 0u) << run.err;
  EXPECT_EQ(StoredRows(history).size(), 1u);
  EXPECT_EQ(IntegrityCheck(history), "ok");
}

}  // namespace
}  // namespace e2e

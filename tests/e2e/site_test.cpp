// A whole site in one harness: boards under their unit ids behind one
// gateway or on one bus, several lines at once, and what a site meets in
// the field: a silent board, a line that goes away and comes back, a host
// killed in the middle of its rounds.
#include <gtest/gtest.h>
#include <json/writer.h>

#include <csignal>
#include <fstream>
#include <map>
#include <thread>

#include "support/history_db.hpp"
#include "support/json_lines.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

struct SiteBoard {
  int unit;
  int dataId;
  double interval;
};

struct SiteLine {
  std::string name;
  std::string address;  // HOST:PORT, or a serial device for an RTU line
  int timeoutMs;
  std::vector<SiteBoard> boards;
};

std::string WriteSite(const ScratchDir& dir, const std::vector<SiteLine>& lines) {
  std::string text = "lines:\n";
  for (const SiteLine& line : lines) {
    const bool rtu = line.address.front() == '/';
    text += "  - name: " + line.name + (rtu ? "\n    rtu: " : "\n    tcp: ") + line.address +
            "\n    timeout_ms: " + std::to_string(line.timeoutMs) + "\n    boards:\n";
    for (const SiteBoard& b : line.boards) {
      text += "      - {unit: " + std::to_string(b.unit) +
              ", data_id: " + std::to_string(b.dataId) +
              ", interval: " + std::to_string(b.interval) + "}\n";
    }
  }
  const std::string path = dir.File("site.yaml");
  std::ofstream(path) << text;
  return path;
}

// Status lines of one board ("ventaro-host: gw/101: round N: ...") that
// hold `what`.
std::size_t BoardRounds(const std::string& err, const std::string& tag, const std::string& what) {
  const std::string prefix = "ventaro-host: " + tag + ": round ";
  std::size_t n = 0;
  for (const std::string& line : Lines(err)) {
    if (line.rfind(prefix, 0) == 0 && line.find(what) != std::string::npos) ++n;
  }
  return n;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The largest start lag of a board in milliseconds, from the summary line
// "ventaro-host: TAG: start lag: median 0.1 ms, max 0.4 ms"; -1 when absent.
double MaxLagMs(const std::string& err, const std::string& tag) {
  const std::string prefix = "ventaro-host: " + tag + ": start lag: median ";
  for (const std::string& line : Lines(err)) {
    const std::size_t max = line.find(", max ");
    if (line.rfind(prefix, 0) == 0 && max != std::string::npos) {
      return std::stod(line.substr(max + 6));
    }
  }
  return -1;
}

// Register 19 is the outdoor temperature: each board of the bus gets its
// own value, so a view shows whose registers it was read from.

TEST(Site, BoardsBehindAGatewayAndOnASecondLineEachKeepTheirOwnDataIdsValuesAndHistory) {
  ScratchDir gwDir;
  ScratchDir soloDir;
  Simulator gateway(gwDir, {"--tcp", "127.0.0.1:0", "--units", "1-3", "--set", "1:19=101", "--set",
                            "2:19=102", "--set", "3:19=103"});
  Simulator solo(soloDir, {"--tcp", "127.0.0.1:0", "--set", "19=201"});
  ASSERT_TRUE(gateway.Ready() && solo.Ready());
  ScratchDir dir;
  const std::string site =
      WriteSite(dir, {{"gw", gateway.Address(), 1000, {{1, 101, 0}, {2, 102, 0}, {3, 103, 0}}},
                      {"solo", solo.Address(), 1000, {{1, 201, 0}}}});
  const std::string history = dir.File("site.db");
  const HarnessRun run = RunHarness(dir, {"--site", site, "--rounds", "2", "--view", "--history",
                                          history, "--write", "102:96=265"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const std::map<int, std::string> lineOf = {{101, "gw"}, {102, "gw"}, {103, "gw"}, {201, "solo"}};
  std::map<int, int> views;
  int writes = 0;
  for (const Json::Value& line : ParseJsonLines(run.out)) {
    if (line.isMember("write")) {
      // The write went to its board only, between that board's rounds.
      EXPECT_EQ(line["data_id"].asInt(), 102);
      EXPECT_EQ(line["line"].asString(), "gw");
      EXPECT_EQ(line["result"].asInt(), 1) << Json::FastWriter().write(line);
      ++writes;
      continue;
    }
    ASSERT_TRUE(line.isObject() && line.isMember("view")) << Json::FastWriter().write(line);
    const int dataId = line["data_id"].asInt();
    ASSERT_EQ(lineOf.count(dataId), 1u) << Json::FastWriter().write(line);
    EXPECT_EQ(line["line"].asString(), lineOf.at(dataId));
    EXPECT_DOUBLE_EQ(line["view"]["室外温度"].asDouble(), dataId / 10.0)
        << Json::FastWriter().write(line);
    ++views[dataId];
  }
  EXPECT_EQ(writes, 1);
  std::map<int, int> writeCalls;
  for (const Json::Value& call : CallsNamed(run.trace, "modbus_write_register")) {
    ++writeCalls[call["data_id"].asInt()];
  }
  EXPECT_EQ(writeCalls, (std::map<int, int>{{102, 1}}));
  std::map<int, int> stores;
  for (const Json::Value& call : run.trace) {
    ASSERT_TRUE(call.isMember("data_id")) << Json::FastWriter().write(call);
    if (call["call"].asString() == "SaveDeviceHistory") ++stores[call["data_id"].asInt()];
  }
  std::map<int, int> rows;
  for (const StoredRow& row : StoredRows(history)) ++rows[static_cast<int>(row.dataId)];
  for (const auto& [dataId, line] : lineOf) {
    EXPECT_EQ(views[dataId], 2) << dataId;
    EXPECT_EQ(stores[dataId], 2) << dataId;
    EXPECT_EQ(rows[dataId], 2) << dataId;
  }
  EXPECT_NE(run.err.find("ventaro-host: site: 4 boards on 2 lines: rounds 8 completed of 8 "
                         "planned, 0 failed"),
            std::string::npos)
      << run.err;

  // The next start hands each board its own newest record.
  const HarnessRun again = RunHarness(dir, {"--site", site, "--rounds", "1", "--history", history});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  for (const auto& [dataId, line] : lineOf) {
    EXPECT_NE(again.err.find("history: loaded the record of data id " + std::to_string(dataId)),
              std::string::npos)
        << again.err;
  }
}

TEST(Site, ABadSiteFileIsRefusedWithOneLineBeforeAnythingRuns) {
  ScratchDir dir;
  const std::string site =
      WriteSite(dir, {{"a", "127.0.0.1:1502", 100, {{1, 101, 1}, {2, 101, 1}}}});
  const HarnessRun run = RunHarness(dir, {"--site", site, "--rounds", "1"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "ventaro-host: " + site +
                         ":7: line a, board 2, data id 101 is used by a board of line a already\n");
  EXPECT_TRUE(run.trace.empty());
}

// The silent board costs its line its own timeouts; the other boards of the
// line keep polling and the other line does not notice. On a bus the
// master also waits for the line to fall quiet after each timeout.
class SilentBoard : public ::testing::TestWithParam<bool> {};

TEST_P(SilentBoard, CostsOnlyItsOwnTimeoutsOnItsLine) {
  constexpr int kTimeoutMs = 200;
  const bool rtu = GetParam();
  ScratchDir busDir;
  ScratchDir otherDir;
  std::unique_ptr<PtyPair> pty;
  std::vector<std::string> busArgs = {"--units", "1-3", "--fault", "2:silent:any"};
  if (rtu) {
    pty = std::make_unique<PtyPair>(busDir);
    ASSERT_TRUE(pty->Ready());
    busArgs.insert(busArgs.begin(), {"--rtu", pty->BoardSide()});
  } else {
    busArgs.insert(busArgs.begin(), {"--tcp", "127.0.0.1:0"});
  }
  Simulator bus(busDir, busArgs);
  Simulator other(otherDir, {"--tcp", "127.0.0.1:0", "--units", "1-2"});
  ASSERT_TRUE(bus.Ready() && other.Ready());
  ScratchDir dir;
  const std::string busAddress = rtu ? pty->HostSide() : bus.Address();
  const std::string site =
      WriteSite(dir, {{"bus", busAddress, kTimeoutMs, {{1, 101, 1}, {2, 102, 1}, {3, 103, 1}}},
                      {"other", other.Address(), kTimeoutMs, {{1, 201, 1}, {2, 202, 1}}}});
  const HarnessRun run = RunHarness(dir, {"--site", site, "--rounds", "3"});
  // The silent board was never read: the run says so, naming it alone.
  ASSERT_EQ(run.exitCode, 8) << run.err;
  EXPECT_NE(run.err.find("ventaro-host: bus/102: no round completed"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("101: no round completed"), std::string::npos) << run.err;

  EXPECT_EQ(BoardRounds(run.err, "bus/102", "failed (timeout"), 3u) << run.err;
  for (const char* tag : {"bus/101", "bus/103", "other/201", "other/202"}) {
    EXPECT_EQ(BoardRounds(run.err, tag, "completed"), 3u) << tag << "\n" << run.err;
  }
  // A board whose turn comes while the silent one waits starts late by at
  // most that wait; on the other line nothing waits at all.
  for (const char* tag : {"bus/101", "bus/103"}) {
    EXPECT_LT(MaxLagMs(run.err, tag), 2 * kTimeoutMs + 100) << tag << "\n" << run.err;
  }
  for (const char* tag : {"other/201", "other/202"}) {
    const double lag = MaxLagMs(run.err, tag);
    EXPECT_GE(lag, 0) << run.err;
    EXPECT_LT(lag, kTimeoutMs) << tag << "\n" << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Site, SilentBoard, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Rtu" : "Tcp"; });

// A gateway restarted: its line fails, is told as not open, and recovers
// without a restart of the host; the other line runs on throughout.
TEST(Site, ALineThatGoesAwayAndComesBackRecoversWithoutARestart) {
  ScratchDir gwDir;
  ScratchDir otherDir;
  auto gateway = std::make_unique<Simulator>(
      gwDir, std::vector<std::string>{"--tcp", "127.0.0.1:0", "--units", "1-2"});
  Simulator other(otherDir, {"--tcp", "127.0.0.1:0"});
  ASSERT_TRUE(gateway->Ready() && other.Ready());
  const std::string address = gateway->Address();
  ScratchDir dir;
  const std::string site = WriteSite(dir, {{"gw", address, 200, {{1, 101, 0.1}, {2, 102, 0.1}}},
                                           {"other", other.Address(), 200, {{1, 201, 0.1}}}});
  BackgroundHarness host(dir, {"--site", site, "--rounds", "0"});
  ASSERT_TRUE(host.Started());
  const auto rounds = [&host](const char* tag, const char* what, std::size_t n) {
    return [&host, tag, what, n] { return BoardRounds(host.Err(), tag, what) >= n; };
  };
  ASSERT_TRUE(WaitFor(rounds("gw/102", "completed", 2), 10s)) << host.Err();

  gateway->Stop();
  gateway.reset();
  ASSERT_TRUE(WaitFor(rounds("gw/101", "failed (connection", 2), 10s)) << host.Err();
  ASSERT_TRUE(WaitFor(rounds("gw/102", "failed (connection", 2), 10s)) << host.Err();
  const std::size_t otherBefore = BoardRounds(host.Err(), "other/201", "completed");

  gateway = std::make_unique<Simulator>(
      gwDir, std::vector<std::string>{"--tcp", address, "--units", "1-2"});
  ASSERT_TRUE(gateway->Ready());
  const std::size_t gwBefore = BoardRounds(host.Err(), "gw/101", "completed");
  ASSERT_TRUE(WaitFor(rounds("gw/101", "completed", gwBefore + 2), 10s)) << host.Err();
  ASSERT_TRUE(WaitFor(rounds("gw/102", "completed", gwBefore + 2), 10s)) << host.Err();

  const HarnessRun run = host.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GT(BoardRounds(run.err, "other/201", "completed"), otherBefore);
  EXPECT_EQ(BoardRounds(run.err, "other/201", "failed"), 0u) << run.err;
  EXPECT_NE(run.err.find("ventaro-host: line gw (tcp " + address + ") cannot be opened: "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("ventaro-host: line gw (tcp " + address + ") open\n"), std::string::npos)
      << run.err;
}

// Every record a board's trace shows as stored is in the database under
// its data id, in order, even when the host is killed outright.
TEST(Site, AKillDuringARunKeepsEveryBoardsTracedStoredRounds) {
  ScratchDir aDir;
  ScratchDir bDir;
  Simulator a(aDir, {"--tcp", "127.0.0.1:0", "--units", "1-2"});
  Simulator b(bDir, {"--tcp", "127.0.0.1:0", "--units", "1-2"});
  ASSERT_TRUE(a.Ready() && b.Ready());
  ScratchDir dir;
  const std::string site = WriteSite(dir, {{"a", a.Address(), 1000, {{1, 101, 0}, {2, 102, 0}}},
                                           {"b", b.Address(), 1000, {{1, 201, 0}, {2, 202, 0}}}});
  const std::string history = dir.File("site.db");
  BackgroundHarness host(dir, {"--site", site, "--rounds", "0", "--history", history});
  ASSERT_TRUE(WaitFor(
      [&host] {
        const std::string err = host.Err();
        return BoardRounds(err, "a/102", "completed") >= 10 &&
               BoardRounds(err, "b/202", "completed") >= 10;
      },
      10s))
      << host.Err();
  ::kill(host.Pid(), SIGKILL);
  const HarnessRun run = host.Finish(5s);

  EXPECT_EQ(IntegrityCheck(history), "ok");
  std::map<int, std::vector<std::string>> traced;
  for (const Json::Value& call : CallsNamed(run.trace, "SaveDeviceHistory")) {
    traced[call["data_id"].asInt()].push_back(call["args"][0].asString());
  }
  std::map<int, std::vector<std::string>> stored;
  for (const StoredRow& row : StoredRows(history)) {
    stored[static_cast<int>(row.dataId)].push_back(row.recordHex);
  }
  for (int dataId : {101, 102, 201, 202}) {
    const std::vector<std::string>& t = traced[dataId];
    const std::vector<std::string>& s = stored[dataId];
    EXPECT_GE(t.size(), 10u) << dataId;
    ASSERT_GE(s.size(), t.size()) << dataId;
    EXPECT_LE(s.size(), t.size() + 1) << dataId;
    EXPECT_TRUE(std::equal(t.begin(), t.end(), s.begin())) << dataId;
  }
}

}  // namespace
}  // namespace e2e

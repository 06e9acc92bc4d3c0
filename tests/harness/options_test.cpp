/*
 * Feeds argument lists to ParseOptions and checks the two results used here: status Run with the
 * options filled in, or status Error with a single line of text. Parse supplies the program name
 * and a default plug-in path, so a case lists only the arguments it is about. The tests go from
 * defaults and full settings for each kind of line to the rules that tie options together, such as
 * when the console needs a token. No line or file named in the arguments is used by the tests
 * themselves.
 */
#include "options.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The list is taken by value because the program name has to go in front, as argv[0]. The last
// argument to ParseOptions is the plug-in path that applies when --plugin is not given.
ParsedOptions Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "ventaro-host");
  return ParseOptions(static_cast<int>(args.size()), args.data(), "/opt/x/libventaro.so");
}

TEST(HarnessOptions, DefaultsForATcpLine) {
  const ParsedOptions parsed = Parse({"--tcp", "127.0.0.1:1502"});
  ASSERT_EQ(parsed.status, ParsedOptions::Status::Run) << parsed.text;
  const HarnessOptions& o = parsed.options;
  EXPECT_EQ(o.pluginPath, "/opt/x/libventaro.so");
  EXPECT_EQ(o.line.kind, vhost::LineSettings::Kind::Tcp);
  EXPECT_EQ(o.line.host, "127.0.0.1");
  EXPECT_EQ(o.line.port, "1502");
  EXPECT_EQ(o.line.unit, 1);
  EXPECT_EQ(o.line.timeoutMs, 1000);
  EXPECT_EQ(o.line.pauseMs, 0);
  EXPECT_EQ(o.dataId, 1u);
  EXPECT_TRUE(o.settingsPath.empty());
  EXPECT_EQ(o.rounds, 0);
  EXPECT_DOUBLE_EQ(o.intervalSeconds, 5);
  EXPECT_FALSE(o.view);
  EXPECT_TRUE(o.tracePath.empty());
  EXPECT_TRUE(o.diagPath.empty());
}

TEST(HarnessOptions, AnRtuLineWithItsSettings) {
  const ParsedOptions parsed =
      Parse({"--rtu",   "/dev/ttyUSB0", "--baud",   "19200",     "--parity", "EVEN",
             "--rs485", "--pause",      "20",       "--unit",    "7",        "--timeout",
             "250",     "--data-id",    "4711",     "--rounds",  "3",        "--interval",
             "0",       "--view",       "--plugin", "./other.so"});
  ASSERT_EQ(parsed.status, ParsedOptions::Status::Run) << parsed.text;
  const HarnessOptions& o = parsed.options;
  EXPECT_EQ(o.line.kind, vhost::LineSettings::Kind::Rtu);
  EXPECT_EQ(o.line.device, "/dev/ttyUSB0");
  EXPECT_EQ(o.line.baud, 19200);
  // The parity word is accepted in capitals and reduced to one letter, EVEN to 'E'.
  EXPECT_EQ(o.line.parity, 'E');
  EXPECT_TRUE(o.line.rs485);
  EXPECT_EQ(o.line.pauseMs, 20);
  EXPECT_EQ(o.line.unit, 7);
  EXPECT_EQ(o.line.timeoutMs, 250);
  EXPECT_EQ(o.dataId, 4711u);
  EXPECT_EQ(o.rounds, 3);
  // An interval of 0 is valid, unlike the -1 refused further down.
  EXPECT_DOUBLE_EQ(o.intervalSeconds, 0);
  EXPECT_TRUE(o.view);
  EXPECT_EQ(o.pluginPath, "./other.so");
}

// The brackets separate the colons of the address from the one before the port, and are not part
// of the stored host.
TEST(HarnessOptions, AnIpv6HostInBrackets) {
  const ParsedOptions parsed = Parse({"--tcp", "[::1]:502"});
  ASSERT_EQ(parsed.status, ParsedOptions::Status::Run) << parsed.text;
  EXPECT_EQ(parsed.options.line.host, "::1");
  EXPECT_EQ(parsed.options.line.port, "502");
}

TEST(HarnessOptions, HistoryAlarmsAndReportSettings) {
  const ParsedOptions off = Parse({"--tcp", "127.0.0.1:1502"});
  EXPECT_TRUE(off.options.historyPath.empty());
  EXPECT_FALSE(off.options.alarms);
  EXPECT_TRUE(off.options.aoSettingsPath.empty());

  const ParsedOptions on = Parse(
      {"--tcp", "127.0.0.1:1502", "--history", "site.db", "--alarms", "--ao-settings", "ao.json"});
  ASSERT_EQ(on.status, ParsedOptions::Status::Run) << on.text;
  EXPECT_EQ(on.options.historyPath, "site.db");
  EXPECT_TRUE(on.options.alarms);
  EXPECT_EQ(on.options.aoSettingsPath, "ao.json");
}

TEST(HarnessOptions, ConsoleListensOnLoopbackUnlessGivenAToken) {
  // host and port are compared only for rows that run; refused rows carry an empty host and 0 as
  // fillers.
  struct Case {
    std::vector<const char*> args;
    bool runs;
    const char* host;
    // Port 0 is accepted for --http, although --tcp refuses it, and 65536 is one past the highest
    // port.
    int port;
  } cases[] = {
      {{"--http", "127.0.0.1:8080"}, true, "127.0.0.1", 8080},
      {{"--http", "[::1]:0"}, true, "::1", 0},
      {{"--http", "localhost:8080"}, true, "localhost", 8080},
      {{"--http", "0.0.0.0:8080", "--http-token-file", "t"}, true, "0.0.0.0", 8080},
      {{"--http", "127.0.0.1:8080", "--http-token-file", "t", "--allow-writes"},
       true,
       "127.0.0.1",
       8080},
      // Other machines could reach it: refused without a token.
      {{"--http", "0.0.0.0:8080"}, false, "", 0},
      {{"--http", "[::]:8080"}, false, "", 0},
      {{"--http", "192.168.1.20:8080"}, false, "", 0},
      // A write must carry a token.
      {{"--http", "127.0.0.1:8080", "--allow-writes"}, false, "", 0},
      {{"--http-token-file", "t"}, false, "", 0},
      {{"--allow-writes"}, false, "", 0},
      {{"--http", "127.0.0.1"}, false, "", 0},
      {{"--http", "127.0.0.1:65536"}, false, "", 0},
      {{"--http", ":8080"}, false, "", 0},
  };
  for (const Case& c : cases) {
    std::vector<const char*> args = {"--tcp", "127.0.0.1:1502"};
    // Each row is appended to a valid --tcp line, so a refusal can only come from the console
    // options under test.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ParsedOptions parsed = Parse(args);
    std::string what;
    for (const char* arg : c.args) what += std::string(arg) + " ";
    // Comparing two booleans covers both directions: a row that should run but is refused fails
    // here just like one that should be refused but runs.
    EXPECT_EQ(parsed.status == ParsedOptions::Status::Run, c.runs) << what << ": " << parsed.text;
    if (!c.runs) continue;
    EXPECT_TRUE(parsed.options.http);
    EXPECT_EQ(parsed.options.httpHost, c.host) << what;
    EXPECT_EQ(parsed.options.httpPort, c.port) << what;
  }
  EXPECT_FALSE(Parse({"--tcp", "127.0.0.1:1502"}).options.http);
}

// Each list breaks one rule: no line or two lines, a missing host or port, a number out of range
// or with trailing letters, an unknown parity, or a stray argument.
TEST(HarnessOptions, BadCommandLinesGiveOneLine) {
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"--tcp", "a:1", "--rtu", "/dev/ttyS0"},
      {"--tcp", "127.0.0.1"},
      {"--tcp", ":502"},
      {"--tcp", "127.0.0.1:0"},
      {"--tcp", "127.0.0.1:65536"},
      {"--tcp", "127.0.0.1:50x"},
      {"--rtu", "/dev/ttyS0", "--parity", "mark"},
      {"--rtu", "/dev/ttyS0", "--timeout", "0"},
      {"--rtu", "/dev/ttyS0", "--unit", "256"},
      {"--rtu", "/dev/ttyS0", "--interval", "-1"},
      {"--rtu", "/dev/ttyS0", "extra"},
  };
  for (const auto& args : cases) {
    const ParsedOptions parsed = Parse(args);
    // The first list is empty, and back() on an empty vector is undefined, hence the condition.
    EXPECT_EQ(parsed.status, ParsedOptions::Status::Error) << (args.empty() ? "" : args.back());
    // An empty text would pass the newline check below, so it is ruled out first.
    EXPECT_FALSE(parsed.text.empty());
    EXPECT_EQ(parsed.text.find('\n'), std::string::npos) << parsed.text;
  }
}

}  // namespace

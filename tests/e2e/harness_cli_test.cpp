// ventaro-host as an operator meets it: refusals, help, stopping.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "support/tools.hpp"

namespace e2e {
namespace {

// Drives one table of bad command lines through the real host. Each case runs in its own directory
// and must give the expected exit status, one reason line on stderr holding the expected text, and
// nothing on stdout. Nearly all cases are independent of a live board, so no simulator is started.
TEST(HarnessCommandLine, RefusesWithAOneLineReasonAndItsExitStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // Taken once and shared, because the refused-connection case also spells this address in its
  // expected text. It also pins the order of checks: with nothing listening there, "--loud" has to
  // give 2, since a host that tried the line first would end with 4.
  const std::string closed = ClosedPort();
  const std::vector<Case> cases = {
      {{}, 2, "exactly one line"},
      {{"--tcp", closed, "--rtu", "/dev/null"}, 2, "exactly one line"},
      {{"--tcp", "127.0.0.1"}, 2, "HOST:PORT"},
      {{"--tcp", "127.0.0.1:99999"}, 2, "HOST:PORT"},
      {{"--tcp", closed, "--parity", "mark"}, 2, "--parity"},
      {{"--tcp", closed, "--rounds", "-1"}, 2, "--rounds"},
      {{"--tcp", closed, "--loud"}, 2, "--loud"},
      {{"--tcp", closed, "--settings", "missing.json"},
       2,
       "cannot read settings file missing.json"},
      {{"--tcp", closed, "--settings", "broken.json"}, 2, "broken.json is not valid JSON"},
      {{"--tcp", closed, "--plugin", "./libnothing.so"}, 3, "cannot load plug-in"},
      {{"--tcp", closed}, 4, "cannot open line tcp " + closed + ": connect: Connection refused"},
      {{"--rtu", "/nonexistent/ttyUSB9"}, 4, "cannot open line rtu /nonexistent/ttyUSB9"},
      {{"--rtu", "/dev/null", "--unit", "0"}, 2, "--unit 0 is the gateway itself, only with --tcp"},
      {{"--tcp", closed, "--unit", "248"}, 2, "--unit"},
      {{"--rtu", "/dev/null", "--stop-bits", "3"}, 2, "--stop-bits"},
      {{"--tcp", closed, "--write", "69=265"}, 2, "register 69 is not a set-point"},
      {{"--tcp", closed, "--set", "室外温度=20"}, 2, "'室外温度' is not a set-point"},
      {{"--tcp", closed, "--write", "106=-1"}, 2, "its register is not signed"},
      {{"--tcp", closed, "--view", "--watch"}, 2, "--watch"},
      {{"--export", "csv"}, 2, "give --history FILE"},
      {{"--tcp", closed, "--from", "2026-12-18"}, 2, "go with --export"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so missing.json stays missing and nothing an earlier run wrote can
    // affect the next one.
    ScratchDir dir;
    // Cut off after the colon, so the file can be read but not parsed; that separates its message
    // from the one for missing.json. The case gives the bare file name, which relies on the
    // harness running inside this directory.
    WriteFile(dir.File("broken.json"), "{\"appSetting\": ");
    const HarnessRun run = RunHarness(dir, c.args);
    EXPECT_EQ(run.exitCode, c.status) << c.says;
    // A line that cannot be opened comes after what the device was
    // configured with; the reason is always one line, the last.
    auto lines = Lines(run.err);
    // rfind with position 0 matches only at the start of the line. The extra line is accepted for
    // status 4 alone; with status 2 or 3 it would stay and fail the count below.
    if (c.status == 4 && !lines.empty() && lines[0].rfind("ventaro-host: configured: ", 0) == 0) {
      lines.erase(lines.begin());
    }
    // Must be an ASSERT: the next check indexes lines[0]. A failure here ends the test, so later
    // cases do not run.
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

// Looks for each text anywhere in the help output and goes on after a miss, so one run names every
// missing entry. The last two entries are wording from the help, not options.
TEST(HarnessCommandLine, HelpExplainsEveryOption) {
  ScratchDir dir;
  const HarnessRun run = RunHarness(dir, {"--help"});
  EXPECT_EQ(run.exitCode, 0);
  for (const char* option : {"--plugin",
                             "--tcp",
                             "--rtu",
                             "--baud",
                             "--parity",
                             "--unit",
                             "--timeout",
                             "--data-id",
                             "--settings",
                             "--rounds",
                             "--interval",
                             "--view",
                             "--trace",
                             "--diag",
                             "--pause",
                             "--rs485",
                             "--stop-bits",
                             "--view-raw",
                             "--watch",
                             "--set",
                             "--force",
                             "--commands",
                             "--export",
                             "--from",
                             "--to",
                             "--labels",
                             "8 a board ran rounds",
                             "quiet wait after the failure"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

// Waits until the trace file shows this many completed rounds.
bool WaitForRounds(const std::string& trace, std::size_t rounds) {
  // A steady clock keeps the limit at 10 s even if the system time is changed during the test.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    // One SendSP call stands for one completed round. The comparison is >= because the host keeps
    // running and may pass the wanted number between two polls.
    if (CallsNamed(ReadTrace(trace), "SendSP").size() >= rounds) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(HarnessStop, SigintOrSigtermEndsAnEndlessRunAfterTheRoundUnderWay) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDir dir;
    Simulator sim(dir, {"--tcp", "127.0.0.1:0"});
    ASSERT_TRUE(sim.Ready());
    ChildProcess::Launch launch;
    // No "--rounds" is given, so only the signal ends this run.
    launch.argv = {HostPath(),
                   "--tcp",
                   sim.Address(),
                   "--interval",
                   "0.02",
                   "--trace",
                   dir.File("trace.jsonl"),
                   "--diag",
                   dir.File("diag.txt")};
    launch.stdoutPath = dir.File("out");
    launch.stderrPath = dir.File("err");
    ChildProcess host(launch);
    // Two rounds first, so the signal meets a host already polling and the size check on the
    // traced rounds below can hold.
    ASSERT_TRUE(WaitForRounds(dir.File("trace.jsonl"), 2));
    host.Signal(signal);
    EXPECT_EQ(host.Wait(5s), 0);

    const std::string err = ReadFile(dir.File("err"));
    EXPECT_NE(err.find(" failed\n"), std::string::npos) << err;
    // The check before this one accepts any number of failures; this one requires a count of zero.
    EXPECT_NE(err.find(", 0 failed"), std::string::npos) << err;
    EXPECT_NE(err.find("round time: min "), std::string::npos) << err;
    // The last round begun was finished and handed over.
    const auto rounds = Rounds(ReadTrace(dir.File("trace.jsonl")));
    ASSERT_GE(rounds.size(), 2u);
    // A round broken off by the signal would lack this call, so exactly one shows the last round
    // ran through.
    EXPECT_EQ(CallsNamed(rounds.back(), "SaveDeviceHistory").size(), 1u);
  }
}

// Waits until the file holds the text.
bool WaitForText(const std::string& path, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The closed port is never meant to be reached: trying it would end in status 4 with a line on
// stderr, so status 0 and an empty stderr show that the host stopped during start-up.
TEST(HarnessStop, SigintOrSigtermEndsAStartUpBlockedOnADefinitionFileAtOnce) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDir dir;
    // mkfifo does not create parent directories, so this has to come first.
    std::filesystem::create_directories(dir.File("ini"));
    // Opening a FIFO blocks until something writes to it: nothing will.
    ASSERT_EQ(mkfifo(dir.File("ini/ventaro.yaml").c_str(), 0600), 0);
    WriteFile(dir.File("settings.json"), R"({"appSetting": {"b_mode": "1"}})");
    ChildProcess::Launch launch;
    launch.argv = {HostPath(),      "--tcp",  ClosedPort(),        "--settings",
                   "settings.json", "--diag", dir.File("diag.txt")};
    launch.stdoutPath = dir.File("out");
    launch.stderrPath = dir.File("err");
    // Both settings.json and ./ini/ventaro.yaml are relative names and resolve against this
    // directory.
    launch.cwd = dir.Path();
    ChildProcess host(launch);
    // The text includes the newline, so the whole line must have been written. It is the cue that
    // the host has come to the definition file; a signal sent sooner could miss the blocked open.
    ASSERT_TRUE(WaitForText(dir.File("diag.txt"), "parse ini/yaml filename:./ini/ventaro.yaml\n"))
        << ReadFile(dir.File("diag.txt"));
    host.Signal(signal);
    // Ended at once, as a success: no round ran, so none failed and there
    // is no summary.
    EXPECT_EQ(host.Wait(5s), 0);
    // Zero means the host exited by itself and was not killed by the signal's default action.
    EXPECT_EQ(host.EndingSignal(), 0);
    EXPECT_EQ(ReadFile(dir.File("err")), "");
  }
}

}  // namespace
}  // namespace e2e

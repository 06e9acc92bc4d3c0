// The --watch screen as a person sees it: in a real terminal (tmux), and as
// plain text when standard output is a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "support/tools.hpp"

namespace e2e {
namespace {

const std::string kScenarios = VENTARO_SCENARIOS_DIR;
const std::string kExamples = VENTARO_EXAMPLES_DIR;

// Runs a command and gives its standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    pclose(pipe);
  }
  return out;
}

// A tmux server of the test's own (its socket in the test's directory), with
// one window of a plain shell in a terminal of the given size.
class Terminal {
 public:
  Terminal(const ScratchDir& dir, int columns, int rows)
      : tmux_("tmux -S " + dir.File("tmux.sock")) {
    started_ = std::system((tmux_ + " -f /dev/null new-session -d -s watch -x " +
                            std::to_string(columns) + " -y " + std::to_string(rows) + " sh")
                               .c_str()) == 0;
  }
  ~Terminal() { std::system((tmux_ + " kill-server 2>/dev/null").c_str()); }
  bool Started() const { return started_; }
  void Type(const std::string& keys) {
    std::system((tmux_ + " send-keys -t watch '" + keys + "' Enter").c_str());
  }
  void Key(const std::string& key) { std::system((tmux_ + " send-keys -t watch " + key).c_str()); }
  // The screen as text; with escapes, its colours and marks too.
  std::string Screen(bool escapes = false) const {
    return Output(tmux_ + " capture-pane -p " + (escapes ? "-e " : "") + "-t watch");
  }
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Screen().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

 private:
  std::string tmux_;
  bool started_ = false;
};

TEST(WatchScreen, ShowsTheBoardGroupedWithChangesAlarmsAndTheLineInATerminal) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.File("ini"));
  std::filesystem::copy_file(kExamples + "/ini/ventaro.yaml", dir.File("ini/ventaro.yaml"));
  Simulator sim(dir, {"--tcp", "127.0.0.1:0", "--scenario", kScenarios + "/alarms.json"});
  ASSERT_TRUE(sim.Ready());
  Terminal terminal(dir, 160, 70);
  ASSERT_TRUE(terminal.Started()) << "tmux is needed (scripts/install-deps.sh)";
  terminal.Type("cd " + dir.Path() + " && " + HostPath() + " --tcp " + sim.Address() +
                " --watch --interval 0.2 --set 空调联动温度=26.5 --diag diag.txt 2>err.txt; "
                "echo exit status $?");
  ASSERT_TRUE(terminal.WaitFor("round 3: ", 20s)) << terminal.Screen();

  const std::string screen = terminal.Screen();
  for (const char* shown :
       {"ventaro-host --watch", "General", "Site", "Fresh-air units", "Meters", "Settings",
        "室外温度 18.6", "运行状态 关机", "空调联动温度 26.5", "滤网堵塞告警", "Alarms (",
        "外部急停", "since ", "rounds: 3 completed, 0 failed", "errors: timeout 0"}) {
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
  }
  // One screen, redrawn in place: its title once.
  EXPECT_EQ(screen.find("ventaro-host --watch"), screen.rfind("ventaro-host --watch")) << screen;
  // Colours in a terminal: the alarms in red; the set-point that changed in
  // round 2 was marked then and is plain once it stays.
  const std::string coloured = terminal.Screen(true);
  EXPECT_NE(coloured.find("\x1b[1m"), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[31m外部急停"), std::string::npos) << coloured;

  terminal.Key("C-c");
  ASSERT_TRUE(terminal.WaitFor("exit status 0", 10s)) << terminal.Screen();
  EXPECT_NE(ReadFile(dir.File("err.txt")).find("rounds: "), std::string::npos);
}

TEST(WatchScreen, MarksAValueThatChangedInTheLastRound) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0"});
  ASSERT_TRUE(sim.Ready());
  // Two rounds to a file: plain text, a frame per round, no escapes; the
  // set-point written after round 1 shows changed in round 2.
  const HarnessRun run = RunHarness(dir, {"--tcp", sim.Address(), "--watch", "--rounds", "2",
                                          "--interval", "0", "--set", "空调联动温度=26.5"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  const std::size_t second = run.out.rfind("ventaro-host --watch");
  ASSERT_NE(second, run.out.find("ventaro-host --watch")) << run.out;
  const std::string first = run.out.substr(0, second);
  const std::string last = run.out.substr(second);
  EXPECT_NE(first.find("空调联动温度 28 "), std::string::npos) << first;
  EXPECT_NE(last.find("空调联动温度 26.5*"), std::string::npos) << last;
  EXPECT_EQ(last.find("室外温度 18.6*"), std::string::npos) << last;
  EXPECT_NE(last.find("== Fresh-air units =="), std::string::npos);
  // The status lines of the rounds are on the screen, not on standard error.
  EXPECT_EQ(run.err.find("round 1: "), std::string::npos) << run.err;
}

}  // namespace
}  // namespace e2e

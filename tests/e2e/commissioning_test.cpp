// A board commissioned with ventaro-host as an engineer does it: what the
// device was configured with, set-points by label, commands typed while the
// rounds run, readable views, alarm states brought back from history and
// the exit status of a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "support/json_lines.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

// Runs the host program as a child process against a simulated board and judges it by exit status,
// standard output, error text and call trace. A test makes a scratch directory, starts a simulator
// on a port the system picks, and passes its address to the harness. The configuration test needs
// no board: it aims at a closed port, because the configuration report comes out even when the
// line cannot be opened. The alarm test joins two runs through one history file.
const std::string kScenarios = VENTARO_SCENARIOS_DIR;
const std::string kExamples = VENTARO_EXAMPLES_DIR;
constexpr int kExitLineNotOpened = 4;

// Resumes one character after the last hit, so overlapping matches count too: "aa" is found twice
// in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Each case lists fragments that the error text must contain, not the whole text. A field left
// empty means that the file is not created, which is how the search through the default definition
// paths gets reported.
TEST(Configuration, TheDeviceSaysWhatItWasConfiguredWithAndWarnsOfWhatDoesNothing) {
  struct Case {
    const char* name;
    std::string settings;    // empty: none
    std::string definition;  // ini/ventaro.yaml; empty: none
    bool alarms;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {"no definition file",
       "",
       "",
       true,
       {"configured: data id 1, model ventaro, mode 1 (signals and alarm ids from a definition "
        "file), definition file: none found (tried ./ini/1.yaml, ./ini/1.ini, ./ini/ventaro.yaml, "
        "./ini/ventaro.ini, ./ini/ostrand/1.yaml, ./ini/ostrand/1.ini, ./ini/ostrand/ventaro.yaml, "
        "./ini/ostrand/ventaro.ini)",
        "warning: --alarms: mode 1 without signals or alarm ids in a definition file raises no "
        "alarms"}},
      {"mistakes in the definition file",
       "",
       "AI:\n  室外温度x: T00300000001,x\n  室外湿度: T003,y\nALARM:\n  外部急停: A1\n"
       "  外部急停了: A2\nAI:\n  湿球温度: T00300000003,z\n",
       true,
       {"definition file ./ini/ventaro.yaml: 2 signals, 2 alarm labels",
        "warning: definition file ./ini/ventaro.yaml: top-level part AI is repeated; the plug-in "
        "reads the first and drops the others",
        "warning: definition file ./ini/ventaro.yaml: AI label '室外温度x' is not in the data view",
        "AI 室外湿度: signal id 'T003' is shorter than 9 characters",
        "ALARM label '外部急停了' is not a built-in alarm of the board"}},
      {"a mode that selects nothing",
       R"({"appSetting": {"b_mode": "7"}})",
       "",
       false,
       {"mode 7 (selects nothing)", "warning: b_mode 7 selects nothing"}},
      {"alarms asked in mode 3",
       kExamples + "/settings-mode3.json",
       "",
       true,
       {"mode 3 (threshold alarm ids kept for the host; the plug-in raises no alarm), "
        "thresholdSetting: ",
        "warning: --alarms: mode 3 raises no alarms; no alarm line will come"}},
  };
  // Nothing listens here, so a run stops with status 4 once it has reported its configuration, and
  // no rounds have to be waited for.
  const std::string closed = ClosedPort();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::vector<std::string> args{"--tcp", closed};
    if (!c.settings.empty()) {
      // A leading slash marks the path of an existing file; other text is JSON to be written into
      // the scratch directory. The examples directory must therefore be an absolute path.
      const bool file = c.settings.front() == '/';
      if (!file) WriteFile(dir.File("settings.json"), c.settings);
      args.insert(args.end(), {"--settings", file ? c.settings : dir.File("settings.json")});
    }
    if (!c.definition.empty()) {
      std::filesystem::create_directory(dir.File("ini"));
      WriteFile(dir.File("ini/ventaro.yaml"), c.definition);
    }
    if (c.alarms) args.push_back("--alarms");
    const HarnessRun run = RunHarness(dir, args);
    EXPECT_EQ(run.exitCode, kExitLineNotOpened) << run.err;
    for (const std::string& said : c.says) {
      EXPECT_NE(run.err.find(said), std::string::npos) << said << "\n" << run.err;
    }
    // The report must appear once per run, not be repeated.
    EXPECT_EQ(Count(run.err, "configured: "), 1u) << run.err;
  }
  // A sound configuration warns of nothing.
  ScratchDir dir;
  // The shipped file defines signals and alarm labels, so even --alarms gives no reason for a
  // warning.
  std::filesystem::create_directory(dir.File("ini"));
  std::filesystem::copy_file(kExamples + "/ini/ventaro.yaml", dir.File("ini/ventaro.yaml"));
  const HarnessRun run = RunHarness(dir, {"--tcp", closed, "--alarms"});
  EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("definition file ./ini/ventaro.yaml: 68 signals, 28 alarm labels"),
            std::string::npos)
      << run.err;
}

// Takes one round in both forms from the same unchanged board and compares them. The time stamps
// may differ, but the member names and values must agree.
TEST(ReadableOutput, TheViewIsUtf8WithShortNumbersAndTheRawViewIsThePlugInsText) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0", "--scenario", kScenarios + "/normal.json"});
  ASSERT_TRUE(sim.Ready());
  const HarnessRun view =
      RunHarness(dir, {"--tcp", sim.Address(), "--rounds", "1", "--interval", "0", "--view"});
  const HarnessRun raw =
      RunHarness(dir, {"--tcp", sim.Address(), "--rounds", "1", "--interval", "0", "--view-raw"});
  ASSERT_EQ(view.exitCode, 0) << view.err;
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  // grep 室外温度 finds the member; humidities read as the floats they are.
  for (const char* part : {"\"室外温度\":31.2,", "\"室外湿度\":62.1,", "\"室内最高湿度\":57.4,",
                           "\"新风设备配置台数\":3.0,", "\"运行状态\":\"通风\""}) {
    // The comma after a number fixes its end, so 31.2 followed by further digits would not match.
    EXPECT_NE(view.out.find(part), std::string::npos) << part << "\n" << view.out;
  }
  EXPECT_EQ(view.out.find("\\u"), std::string::npos);
  EXPECT_EQ(view.out.find("31.199999"), std::string::npos);

  // The raw view is the plug-in's own writing, escapes and all digits.
  EXPECT_EQ(raw.out.rfind("{\"time\":\"", 0), 0u) << raw.out;
  EXPECT_NE(raw.out.find("\"view\":{\"AlertArray\":{"), std::string::npos) << raw.out;
  // The escapes spell 室外湿度, and the digits are those of the float 62.1 widened to double.
  EXPECT_NE(raw.out.find("\"\\u5ba4\\u5916\\u6e7f\\u5ea6\":62.099998474121094"), std::string::npos)
      << raw.out;
  EXPECT_EQ(raw.out.back(), '\n');
  EXPECT_EQ(Lines(raw.out).size(), 1u);
  const std::vector<Json::Value> readable = ViewsOf(view.out);
  const std::vector<Json::Value> asWritten = ViewsOf(raw.out);
  ASSERT_EQ(readable.size(), 1u);
  ASSERT_EQ(asWritten.size(), 1u);
  EXPECT_EQ(readable[0].getMemberNames(), asWritten[0].getMemberNames());
  EXPECT_EQ(readable[0]["室外温度"], asWritten[0]["室外温度"]);
  // 62.1 and 62.099998474121094 are different doubles but the same float, so the comparison is
  // made after narrowing.
  EXPECT_EQ(static_cast<float>(readable[0]["室外湿度"].asDouble()),
            static_cast<float>(asWritten[0]["室外湿度"].asDouble()));
}

// Two rounds are needed: the first is followed by the writes, and the second reads the registers
// back. Both kinds of write are given, by label and by raw register address.
TEST(SetPoints, AreWrittenByLabelAndTheNextRoundReadsThemBack) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0"});
  ASSERT_TRUE(sim.Ready());
  const HarnessRun run = RunHarness(
      dir, {"--tcp", sim.Address(), "--rounds", "2", "--interval", "0", "--view", "--set",
            "空调联动温度=26.5", "--set", "除尘时停机=是", "--write", "107=-3"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = WithoutTimes(Lines(run.out));
  // In order: the view of round 1, the raw write, the view of round 2 and the two set-points. The
  // later indexes rely on this count.
  ASSERT_EQ(lines.size(), 5u) << run.out;
  // The raw write right after round 1, the set-points after round 2 read them.
  EXPECT_EQ(lines[1], "{\"write\":\"single\",\"address\":107,\"values\":[65533],\"result\":1}");
  // 26.5 is sent as 265, since the register holds tenths, and is scaled back for read_back.
  EXPECT_EQ(lines[3],
            "{\"set\":\"空调联动温度\",\"value\":26.5,\"address\":96,\"values\":[265],"
            "\"result\":1,\"read_back\":26.5}");
  EXPECT_EQ(lines[4],
            "{\"set\":\"除尘时停机\",\"value\":\"是\",\"address\":110,\"values\":[1],\"result\":1,"
            "\"read_back\":\"是\"}");
  const std::vector<Json::Value> views = ViewsOf(run.out);
  ASSERT_EQ(views.size(), 2u);
  // Register 107 was sent 65533, the 16-bit two's complement of -3 (65536 - 3), and the view shows
  // it signed again.
  EXPECT_EQ(views[1]["机房联动压差"].asDouble(), -3.0);
  EXPECT_NE(run.err.find("writes: 3 acknowledged, 0 not acknowledged"), std::string::npos)
      << run.err;
}

// A FIFO the test writes into while the harness reads it as standard input.
class CommandPipe {
 public:
  // A constructor cannot use ASSERT, so the result of mkfifo is kept for the test to check through
  // Ready() before it starts the harness.
  explicit CommandPipe(const ScratchDir& dir) : path_(dir.File("commands")) {
    ready_ = mkfifo(path_.c_str(), 0600) == 0;
  }
  // The write end stays open until here, so the harness does not meet the end of its input between
  // or after the commands.
  ~CommandPipe() {
    if (fd_ >= 0) close(fd_);
  }
  const std::string& Path() const { return path_; }
  bool Ready() const { return ready_; }
  // Opened once the harness holds the other end.
  bool Send(const std::string& text) {
    // Opening a FIFO for writing blocks until a reader has it open, so calling this before the
    // harness starts would hang the test. O_CLOEXEC keeps the descriptor out of programs started
    // later.
    if (fd_ < 0) fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    // A partial write counts as a failure, since the harness would see a command cut short.
    return fd_ >= 0 && write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

 private:
  std::string path_;
  bool ready_ = false;
  int fd_ = -1;
};

// Polls every 5 ms on the steady clock, which changes of the system time do not move. The
// condition is tested before the deadline, so one that already holds succeeds even with a timeout
// of zero.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Feeds six input lines to a harness that is already polling. A comment and a blank line are
// passed over, two commands are refused with a message, and two writes reach the board. The trace
// then shows where the writes fell.
TEST(Commands, TypedWhileTheRoundsRunAreSentBetweenTwoRounds) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0"});
  ASSERT_TRUE(sim.Ready());
  CommandPipe pipe(dir);
  ASSERT_TRUE(pipe.Ready());
  BackgroundHarness host(dir, {"--tcp", sim.Address(), "--interval", "0.05", "--commands", "-"},
                         BackgroundHarness::Trace::Kept, pipe.Path());
  // Two completed rounds prove that polling is under way, so the commands arrive in the middle of
  // a run.
  ASSERT_TRUE(host.WaitForRounds("completed", 2, 10s)) << host.Err();
  ASSERT_TRUE(
      pipe.Send("--set 空调联动温度=25\n# a note\n\nset 室外温度=1\nwrite 97=-1\n"
                "--write 69=1\n"));
  // The read-back value comes from a round after the write, so the harness must not be stopped
  // before it is printed.
  ASSERT_TRUE(WaitFor([&] { return Count(host.Out(), "\"read_back\":25.0") == 1; }, 10s))
      << host.Out() << host.Err();
  const HarnessRun run = host.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = WithoutTimes(Lines(run.out));
  // Two lines for two accepted commands; the refused ones leave their message on standard error
  // and nothing here.
  ASSERT_EQ(lines.size(), 2u) << run.out;
  // The reader may hand the lines over in more than one piece, so the two
  // writes may go out after different rounds; their lines are these.
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
            (std::set<std::string>{
                "{\"write\":\"single\",\"address\":97,\"values\":[65535],\"result\":1}",
                "{\"set\":\"空调联动温度\",\"value\":25.0,\"address\":96,\"values\":[250],"
                "\"result\":1,\"read_back\":25.0}"}));
  EXPECT_NE(
      run.err.find("command 'set 室外温度=1' not taken: --set 室外温度=1: '室外温度' is not a "
                   "set-point"),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("command '--write 69=1' not taken"), std::string::npos) << run.err;

  // Each write went out after a round had ended, before the next began.
  std::size_t writes = 0;
  for (const std::vector<Json::Value>& round : Rounds(run.trace)) {
    // The save to history marks the end of a round's exchange with the board. If a group had no
    // such call, stored would be the end iterator and a write in it would fail the check below.
    const auto stored = std::find_if(round.begin(), round.end(), [](const Json::Value& call) {
      return call["call"].asString() == "SaveDeviceHistory";
    });
    for (auto call = round.begin(); call != round.end(); ++call) {
      if ((*call)["call"].asString() != "modbus_write_register") continue;
      ++writes;
      EXPECT_LT(stored, call) << "a write inside a round's exchange";
    }
  }
  // Without this count the loop would also pass on a trace that held no writes.
  EXPECT_EQ(writes, 2u);
}

// The first run raises alarms and stores them; the second starts from that history against a board
// where some of them are gone. Every reloaded alarm must first be raised as stale, then be either
// cleared or confirmed by the live round.
TEST(Alarms, StatesReloadedFromHistoryAreStaleUntilALiveRoundConfirmsOrClearsThem) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.File("ini"));
  std::filesystem::copy_file(kExamples + "/ini/ventaro.yaml", dir.File("ini/ventaro.yaml"));
  const std::string history = dir.File("site.db");
  std::string raised;
  {
    // This simulator ends with the block; the history file and the saved output are what the
    // second half works from.
    Simulator alarming(dir, {"--tcp", "127.0.0.1:0", "--scenario", kScenarios + "/alarms.json"});
    ASSERT_TRUE(alarming.Ready());
    const HarnessRun first = RunHarness(dir, {"--tcp", alarming.Address(), "--alarms", "--history",
                                              history, "--rounds", "1", "--interval", "0"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    raised = first.out;
  }
  ASSERT_GT(Count(raised, "\"event\":\"raise\""), 2u) << raised;
  // Alarms read live from the board carry no stale mark.
  EXPECT_EQ(Count(raised, "\"stale\""), 0u);

  // The same board with register 17 cleared: its alarms clear, those of
  // register 18 stand.
  Simulator calmer(
      dir, {"--tcp", "127.0.0.1:0", "--scenario", kScenarios + "/alarms.json", "--set", "17=0"});
  ASSERT_TRUE(calmer.Ready());
  const HarnessRun restart = RunHarness(dir, {"--tcp", calmer.Address(), "--alarms", "--history",
                                              history, "--rounds", "1", "--interval", "0"});
  ASSERT_EQ(restart.exitCode, 0) << restart.err;
  std::size_t stale = 0;
  std::set<std::string> staleIds, cleared, confirmed;
  for (const Json::Value& event : ParseJsonLines(restart.out)) {
    ASSERT_TRUE(IsLocalIsoTime(event["time"].asString())) << event.toStyledString();
    const std::string kind = event["event"].asString();
    if (kind == "raise") {
      // The second board has no alarm that the first lacked, so a raise here can come only from
      // history and must also tell when it was recorded.
      EXPECT_TRUE(event["stale"].asBool()) << event.toStyledString();
      EXPECT_TRUE(IsLocalIsoTime(event["recorded"].asString())) << event.toStyledString();
      staleIds.insert(event["id"].asString());
      ++stale;
    }
    if (kind == "clear") cleared.insert(event["label"].asString());
    if (kind == "confirm") confirmed.insert(event["label"].asString());
  }
  // Nothing stored was lost or raised twice on the restart.
  EXPECT_EQ(stale, Count(raised, "\"event\":\"raise\""));
  EXPECT_EQ(cleared, (std::set<std::string>{"外部急停", "外部消防", "卷轴/吸尘电机故障"}));
  EXPECT_TRUE(confirmed.count("室内高温告警")) << restart.out;
  // One side holds labels and the other ids, so sizes are compared: with three cleared, the rest
  // must all be confirmed.
  EXPECT_EQ(cleared.size() + confirmed.size(), staleIds.size()) << restart.out;
}

// At 0.1 ms the interval is shorter than an exchange over TCP, so all three rounds overrun it, yet
// one line must do for the whole run.
TEST(RoundTiming, AnIntervalShorterThanARoundIsToldOnce) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0"});
  ASSERT_TRUE(sim.Ready());
  const HarnessRun run =
      RunHarness(dir, {"--tcp", sim.Address(), "--rounds", "3", "--interval", "0.0001"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Count(run.err, "longer than --interval 0.0001 s"), 1u) << run.err;
}

// A pseudo-terminal pair stands in for the cable, with the simulator on one side and the harness
// on the other. The first run shows that the option works, the second that it reaches the line
// settings.
TEST(SerialLine, TwoStopBitsAreTakenOnAnRtuLine) {
  ScratchDir dir;
  PtyPair pty(dir);
  ASSERT_TRUE(pty.Ready());
  Simulator sim(dir, {"--rtu", pty.BoardSide()});
  ASSERT_TRUE(sim.Ready());
  const HarnessRun run = RunHarness(
      dir, {"--rtu", pty.HostSide(), "--stop-bits", "2", "--rounds", "1", "--interval", "0"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const HarnessRun missing =
      RunHarness(dir, {"--rtu", dir.File("ttyNone"), "--stop-bits", "2", "--parity", "even"});
  // 8E2 means eight data bits, even parity and two stop bits. The device does not exist, so the
  // message reveals the settings that would have been used.
  EXPECT_NE(missing.err.find("cannot open line rtu " + dir.File("ttyNone") + " 9600 8E2"),
            std::string::npos)
      << missing.err;
}

}  // namespace
}  // namespace e2e

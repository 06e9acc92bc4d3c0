#pragma once
#include <json/value.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace e2e {

using namespace std::chrono_literals;

// A ventaro-sim process serving until the test ends.
class Simulator {
 public:
  // Extra arguments follow the line option; the address it reports is kept.
  Simulator(const ScratchDir& dir, std::vector<std::string> args);
  bool Ready() const { return !address_.empty(); }
  const std::string& Address() const { return address_; }
  // SIGTERM, then the exit status.
  int Stop();

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string address_;
};

// Two linked pseudo-terminals made by socat: what is written to one end
// comes out of the other, with the serial line's settings ignored.
class PtyPair {
 public:
  explicit PtyPair(const ScratchDir& dir);
  bool Ready() const { return ready_; }
  const std::string& BoardSide() const { return boardSide_; }
  const std::string& HostSide() const { return hostSide_; }

 private:
  std::string boardSide_;
  std::string hostSide_;
  std::unique_ptr<ChildProcess> socat_;
  bool ready_ = false;
};

// What one run of ventaro-host left behind.
struct HarnessRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::string diag;
  std::vector<Json::Value> trace;
  std::chrono::duration<double> elapsed{};
};

// ventaro-host started with the arguments, plus --trace and --diag into dir,
// left running while the test watches it or changes the line under it.
class BackgroundHarness {
 public:
  enum class Trace { Kept, None };
  // stdinPath: what the harness reads as standard input (see ChildProcess).
  BackgroundHarness(const ScratchDir& dir, std::vector<std::string> args, Trace trace = Trace::Kept,
                    std::string stdinPath = {});
  // Standard output so far.
  std::string Out() const;
  bool Started() const { return process_->Started(); }
  pid_t Pid() const { return process_->Pid(); }
  // Standard error so far: the status line of every round ended.
  std::string Err() const;
  // Waits until standard error shows `count` rounds whose status line holds
  // `what` (e.g. "completed" or "failed (connection"); false on timeout.
  bool WaitForRounds(const std::string& what, std::size_t count,
                     std::chrono::milliseconds timeout) const;
  // Waits until the status line of round `number` is out; reads only what
  // standard error gained since the last call, for runs of many rounds.
  bool WaitForRoundNumber(long number, std::chrono::milliseconds timeout);
  // Waits for the harness to end by itself, killing it at the limit.
  HarnessRun Finish(std::chrono::milliseconds limit);
  // Asks it to stop after the round under way (SIGTERM), then Finish.
  HarnessRun Stop(std::chrono::milliseconds limit = 10s);

 private:
  ChildProcess::Launch launch_;
  std::string tracePath_;
  std::string diagPath_;
  std::chrono::steady_clock::time_point start_;
  std::unique_ptr<ChildProcess> process_;
  std::size_t errRead_ = 0;
  std::string errPartial_;
  long lastRound_ = 0;
};

// Runs ventaro-host with the arguments, plus --trace and --diag into dir.
HarnessRun RunHarness(const ScratchDir& dir, std::vector<std::string> args,
                      std::chrono::milliseconds limit = 30s);

// VmRSS of a running process in kB, from /proc; -1 when it cannot be read.
long ResidentKb(pid_t pid);

// Lines of the text equal to `line`.
std::size_t CountLines(const std::string& text, const std::string& line);

// Status lines "ventaro-host: round N: ..." in the text that hold `what`.
std::size_t CountRounds(const std::string& err, const std::string& what);

// The host calls of a trace file, one JSON value per line.
std::vector<Json::Value> ReadTrace(const std::string& path);

// The calls of a trace with this name, in order.
std::vector<Json::Value> CallsNamed(const std::vector<Json::Value>& trace, const std::string& name);
// The trace split at each RefreshStatus; element i holds round i + 1.
std::vector<std::vector<Json::Value>> Rounds(const std::vector<Json::Value>& trace);

// The board's register list as a commissioning sheet gives it: the 19 reads
// of a round, in order.
struct Read {
  int address;
  int count;
};
extern const std::vector<Read> kRoundReads;

// A board image in which every polled register has its own value.
std::map<int, std::uint16_t> PatternedRegisters();
// A scenario file holding the registers, as ventaro-sim reads it.
std::string ScenarioJson(const std::map<int, std::uint16_t>& registers);
// The record the plug-in should hand over for these registers, without its
// 7-byte time stamp, as lowercase hex.
std::string ExpectedRecordHex(std::uint32_t dataId, const std::map<int, std::uint16_t>& registers);

// A loopback HOST:PORT that nothing listens on.
std::string ClosedPort();

std::string HostPath();
std::string SimulatorPath();

}  // namespace e2e

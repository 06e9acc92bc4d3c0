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
  Simulator(const TempDir& dir, std::vector<std::string> args);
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
  explicit PtyPair(const TempDir& dir);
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

// Runs ventaro-host with the arguments, plus --trace and --diag into dir.
HarnessRun RunHarness(const TempDir& dir, std::vector<std::string> args,
                      std::chrono::milliseconds limit = 30s);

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

std::string HostPath();
std::string SimulatorPath();

}  // namespace e2e

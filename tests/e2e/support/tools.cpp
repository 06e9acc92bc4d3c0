/*
 * Runs the simulator, socat and the harness as child processes and turns what they leave behind
 * into values a test can check. A BackgroundHarness writes its output, diagnostics and trace to
 * files in the scratch directory; the wait methods poll the error file while it runs, and Finish
 * collects everything once it has ended. ReadTrace, Rounds and CallsNamed then narrow the trace
 * down step by step. kRoundReads is the shared table from which both the test registers and the
 * expected record are built, so the two agree in order and size.
 */
#include "support/tools.hpp"

#include <json/reader.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace e2e {

std::string HostPath() {
  return VENTARO_HOST_PATH;
}
std::string SimulatorPath() {
  return VENTARO_SIM_PATH;
}

Simulator::Simulator(const ScratchDir& dir, std::vector<std::string> args) {
  ChildProcess::Launch launch;
  launch.argv = {SimulatorPath()};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.stderrPath = dir.File("sim.err");
  process_ = std::make_unique<ChildProcess>(launch);
  // The first line on standard output is taken as the address; it is empty when none came within 5
  // seconds.
  if (process_->Started()) address_ = process_->ReadLine(5s);
}

int Simulator::Stop() {
  process_->Signal(SIGTERM);
  // A simulator still running after 5 seconds is killed and gives -1.
  return process_->Wait(5s);
}

PtyPair::PtyPair(const ScratchDir& dir)
    : boardSide_(dir.File("board-tty")), hostSide_(dir.File("host-tty")) {
  ChildProcess::Launch launch;
  launch.argv = {"/usr/bin/socat", "-d", "-d", "pty,raw,echo=0,link=" + boardSide_,
                 "pty,raw,echo=0,link=" + hostSide_};
  launch.stdoutPath = dir.File("socat.out");
  launch.stderrPath = dir.File("socat.err");
  socat_ = std::make_unique<ChildProcess>(launch);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // A socat that could not be started ends the loop at once instead of using up the 5 seconds.
  while (socat_->Started() && std::chrono::steady_clock::now() < deadline) {
    // Both links must be there, since socat sets up its two ends one after the other.
    if (std::filesystem::exists(boardSide_) && std::filesystem::exists(hostSide_)) {
      ready_ = true;
      return;
    }
    std::this_thread::sleep_for(5ms);
  }
}

BackgroundHarness::BackgroundHarness(const ScratchDir& dir, std::vector<std::string> args,
                                     Trace trace, std::string stdinPath)
    : tracePath_(dir.File("trace.jsonl")), diagPath_(dir.File("diag.txt")) {
  // An earlier harness in the same directory may have left these files, and its calls would be
  // counted as this run's.
  std::filesystem::remove(tracePath_);
  std::filesystem::remove(diagPath_);
  launch_.argv = {HostPath(), "--diag", diagPath_};
  // Without the option the removed trace file is normally not there, and ReadTrace then gives an
  // empty list.
  if (trace == Trace::Kept) launch_.argv.insert(launch_.argv.end(), {"--trace", tracePath_});
  launch_.argv.insert(launch_.argv.end(), args.begin(), args.end());
  launch_.stdoutPath = dir.File("host.out");
  launch_.stderrPath = dir.File("host.err");
  launch_.cwd = dir.Path();
  launch_.stdinPath = std::move(stdinPath);
  // Taken before the spawn, so elapsed includes the start-up.
  start_ = std::chrono::steady_clock::now();
  process_ = std::make_unique<ChildProcess>(launch_);
}

std::string BackgroundHarness::Out() const {
  return ReadFile(launch_.stdoutPath);
}

std::string BackgroundHarness::Err() const {
  return ReadFile(launch_.stderrPath);
}

bool BackgroundHarness::WaitForRounds(const std::string& what, std::size_t count,
                                      std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Each pass reads the whole error file again, which gets slow over thousands of rounds;
  // WaitForRoundNumber reads only what is new.
  while (CountRounds(Err(), what) < count) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The read position, the unfinished line and the highest round seen are members, so a later call
// goes on where the last one stopped.
bool BackgroundHarness::WaitForRoundNumber(long number, std::chrono::milliseconds timeout) {
  static const std::string kPrefix = "ventaro-host: round ";
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::ifstream err(launch_.stderrPath, std::ios::binary);
  while (lastRound_ < number) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    err.clear();
    // Starts at the first byte not yet taken in.
    err.seekg(static_cast<std::streamoff>(errRead_));
    std::string chunk((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    errRead_ += chunk.size();
    errPartial_ += chunk;
    // Only whole lines are used: a chunk ending in "round 12" may be the start of "round 1234".
    for (std::size_t end = errPartial_.find('\n'); end != std::string::npos;
         end = errPartial_.find('\n')) {
      const std::string line = errPartial_.substr(0, end);
      errPartial_.erase(0, end + 1);
      if (line.rfind(kPrefix, 0) != 0) continue;
      // strtol stops at the first character that is not a digit.
      const long round = std::strtol(line.c_str() + kPrefix.size(), nullptr, 10);
      // Keeping the highest number lets a wait succeed even when one chunk runs past the round
      // asked for.
      if (round > lastRound_) lastRound_ = round;
    }
    if (lastRound_ < number) std::this_thread::sleep_for(2ms);
  }
  return true;
}

HarnessRun BackgroundHarness::Finish(std::chrono::milliseconds limit) {
  HarnessRun run;
  // The child must have ended before the files are read, or their last lines could be missing.
  run.exitCode = process_->Wait(limit);
  run.elapsed = std::chrono::steady_clock::now() - start_;
  run.out = ReadFile(launch_.stdoutPath);
  run.err = Err();
  run.diag = ReadFile(diagPath_);
  run.trace = ReadTrace(tracePath_);
  return run;
}

HarnessRun BackgroundHarness::Stop(std::chrono::milliseconds limit) {
  // The signal only asks for the end; Finish waits for it and kills the harness once the limit is
  // over.
  process_->Signal(SIGTERM);
  return Finish(limit);
}

HarnessRun RunHarness(const ScratchDir& dir, std::vector<std::string> args,
                      std::chrono::milliseconds limit) {
  // The temporary lives to the end of the full expression, so its destructor runs after Finish has
  // collected the results.
  return BackgroundHarness(dir, std::move(args)).Finish(limit);
}

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The 6 skips "VmRSS:"; strtol then passes over the blanks and stops before the unit. A
    // process that has gone gives -1.
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

std::size_t CountLines(const std::string& text, const std::string& line) {
  const auto lines = Lines(text);
  // Whole lines are compared, so a line that merely contains the text does not count.
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

std::size_t CountRounds(const std::string& err, const std::string& what) {
  std::size_t n = 0;
  for (const std::string& line : Lines(err)) {
    static const std::string kPrefix = "ventaro-host: round ";
    // A digit must follow the prefix, which leaves out other messages that begin the same way. The
    // size check comes first to keep the index in range.
    const bool status = line.rfind(kPrefix, 0) == 0 && line.size() > kPrefix.size() &&
                        std::isdigit(static_cast<unsigned char>(line[kPrefix.size()]));
    if (status && line.find(what) != std::string::npos) ++n;
  }
  return n;
}

std::vector<Json::Value> ReadTrace(const std::string& path) {
  std::vector<Json::Value> calls;
  Json::CharReaderBuilder builder;
  for (const std::string& line : Lines(ReadFile(path))) {
    Json::Value call;
    std::istringstream in(line);
    std::string errors;
    // A bad line stays in the list as text, so it shows up in the trace's size but is never taken
    // for a call.
    if (!Json::parseFromStream(builder, in, &call, &errors)) call = "unparsable: " + line;
    calls.push_back(call);
  }
  return calls;
}

std::vector<Json::Value> CallsNamed(const std::vector<Json::Value>& trace,
                                    const std::string& name) {
  std::vector<Json::Value> calls;
  for (const Json::Value& call : trace) {
    // The type check comes first because a lookup by name on a text value makes JsonCpp throw.
    if (call.isObject() && call["call"].asString() == name) calls.push_back(call);
  }
  return calls;
}

std::vector<std::vector<Json::Value>> Rounds(const std::vector<Json::Value>& trace) {
  std::vector<std::vector<Json::Value>> rounds;
  for (const Json::Value& call : trace) {
    // Each RefreshStatus opens a round that holds it and what follows. Calls before the first one
    // are dropped: A, RefreshStatus, B, RefreshStatus gives rounds of two calls and one.
    const bool starts = call.isObject() && call["call"].asString() == "RefreshStatus";
    if (starts) rounds.emplace_back();
    if (!rounds.empty()) rounds.back().push_back(call);
  }
  return rounds;
}

// Pairs of first register and count, in the order in which the checks expect the reads and the
// record holds the values. The counts add up to 116; changing them also moves kStampOffset and
// kRecordSize in the round checks.
const std::vector<Read> kRoundReads = {
    {0, 2},    {5, 1},    {7, 1},     {15, 9},    {25, 13},   {39, 4},  {96, 7},
    {104, 5},  {110, 8},  {121, 2},   {129, 3},   {256, 5},   {512, 5}, {768, 5},
    {1024, 5}, {1280, 5}, {4096, 12}, {4352, 12}, {4608, 12},
};

std::map<int, std::uint16_t> PatternedRegisters() {
  std::map<int, std::uint16_t> registers;
  for (const Read& read : kRoundReads) {
    // Register 5 gets 0x1000 + 0x0523 = 0x1523. The cast keeps the low 16 bits: register 256 comes
    // to 0x11700 and is stored as 0x1700.
    for (int reg = read.address; reg < read.address + read.count; ++reg) {
      // High and low bytes differ, so a swapped byte order shows.
      registers[reg] = static_cast<std::uint16_t>(0x1000 + reg * 0x0107);
    }
  }
  return registers;
}

std::string ScenarioJson(const std::map<int, std::uint16_t>& registers) {
  Json::Value scenario;
  scenario["description"] = "every polled register has its own value";
  for (const auto& [reg, value] : registers) {
    // JSON member names are text, so the register number is written in decimal.
    scenario["registers"][std::to_string(reg)] = value;
  }
  return scenario.toStyledString();
}

std::string ExpectedRecordHex(std::uint32_t dataId, const std::map<int, std::uint16_t>& registers) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  auto byte = [&hex](unsigned b) {
    hex += kDigits[(b >> 4) & 0xF];
    hex += kDigits[b & 0xF];
  };
  // The data id goes low byte first: 0x01020304 gives "04030201".
  for (int shift = 0; shift < 32; shift += 8) byte(dataId >> shift);
  for (const Read& read : kRoundReads) {
    for (int reg = read.address; reg < read.address + read.count; ++reg) {
      const auto it = registers.find(reg);
      // A register missing from the map counts as 0, so a test may list just the ones it sets.
      const unsigned word = it == registers.end() ? 0 : it->second;
      // Low byte first again: 0x1523 gives "2315".
      byte(word & 0xFF);
      byte(word >> 8);
    }
  }
  // The result covers 236 bytes, or 472 characters, and stops before the time stamp.
  return hex;
}

std::string ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still 0 here, so the system picks a free one, which getsockname then reads back.
  bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // The socket never listened, and once it is closed a connection to the port is refused unless
  // another process takes it in the meantime.
  close(fd);
  return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

}  // namespace e2e

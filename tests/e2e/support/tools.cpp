#include "support/tools.hpp"

#include <json/reader.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

namespace e2e {

std::string HostPath() {
  return VENTARO_HOST_PATH;
}
std::string SimulatorPath() {
  return VENTARO_SIM_PATH;
}

Simulator::Simulator(const TempDir& dir, std::vector<std::string> args) {
  ChildProcess::Launch launch;
  launch.argv = {SimulatorPath()};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.stderrPath = dir.File("sim.err");
  process_ = std::make_unique<ChildProcess>(launch);
  if (process_->Started()) address_ = process_->ReadLine(5s);
}

int Simulator::Stop() {
  process_->Signal(SIGTERM);
  return process_->Wait(5s);
}

PtyPair::PtyPair(const TempDir& dir)
    : boardSide_(dir.File("board-tty")), hostSide_(dir.File("host-tty")) {
  ChildProcess::Launch launch;
  launch.argv = {"/usr/bin/socat", "-d", "-d", "pty,raw,echo=0,link=" + boardSide_,
                 "pty,raw,echo=0,link=" + hostSide_};
  launch.stdoutPath = dir.File("socat.out");
  launch.stderrPath = dir.File("socat.err");
  socat_ = std::make_unique<ChildProcess>(launch);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (socat_->Started() && std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(boardSide_) && std::filesystem::exists(hostSide_)) {
      ready_ = true;
      return;
    }
    std::this_thread::sleep_for(5ms);
  }
}

HarnessRun RunHarness(const TempDir& dir, std::vector<std::string> args,
                      std::chrono::milliseconds limit) {
  const std::string trace = dir.File("trace.jsonl");
  const std::string diag = dir.File("diag.txt");
  std::filesystem::remove(trace);
  std::filesystem::remove(diag);
  ChildProcess::Launch launch;
  launch.argv = {HostPath(), "--trace", trace, "--diag", diag};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.stdoutPath = dir.File("host.out");
  launch.stderrPath = dir.File("host.err");
  launch.cwd = dir.Path();

  HarnessRun run;
  const auto start = std::chrono::steady_clock::now();
  ChildProcess host(launch);
  run.exitCode = host.Wait(limit);
  run.elapsed = std::chrono::steady_clock::now() - start;
  run.out = ReadFile(launch.stdoutPath);
  run.err = ReadFile(launch.stderrPath);
  run.diag = ReadFile(diag);
  run.trace = ReadTrace(trace);
  return run;
}

std::vector<Json::Value> ReadTrace(const std::string& path) {
  std::vector<Json::Value> calls;
  Json::CharReaderBuilder builder;
  for (const std::string& line : Lines(ReadFile(path))) {
    Json::Value call;
    std::istringstream in(line);
    std::string errors;
    if (!Json::parseFromStream(builder, in, &call, &errors)) call = "unparsable: " + line;
    calls.push_back(call);
  }
  return calls;
}

std::vector<Json::Value> CallsNamed(const std::vector<Json::Value>& trace,
                                    const std::string& name) {
  std::vector<Json::Value> calls;
  for (const Json::Value& call : trace) {
    if (call.isObject() && call["call"].asString() == name) calls.push_back(call);
  }
  return calls;
}

std::vector<std::vector<Json::Value>> Rounds(const std::vector<Json::Value>& trace) {
  std::vector<std::vector<Json::Value>> rounds;
  for (const Json::Value& call : trace) {
    const bool starts = call.isObject() && call["call"].asString() == "RefreshStatus";
    if (starts) rounds.emplace_back();
    if (!rounds.empty()) rounds.back().push_back(call);
  }
  return rounds;
}

const std::vector<Read> kRoundReads = {
    {0, 2},    {5, 1},    {7, 1},     {15, 9},    {25, 13},   {39, 4},  {96, 7},
    {104, 5},  {110, 8},  {121, 2},   {129, 3},   {256, 5},   {512, 5}, {768, 5},
    {1024, 5}, {1280, 5}, {4096, 12}, {4352, 12}, {4608, 12},
};

std::map<int, std::uint16_t> PatternedRegisters() {
  std::map<int, std::uint16_t> registers;
  for (const Read& read : kRoundReads) {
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
  for (int shift = 0; shift < 32; shift += 8) byte(dataId >> shift);
  for (const Read& read : kRoundReads) {
    for (int reg = read.address; reg < read.address + read.count; ++reg) {
      const auto it = registers.find(reg);
      const unsigned word = it == registers.end() ? 0 : it->second;
      byte(word & 0xFF);
      byte(word >> 8);
    }
  }
  return hex;
}

}  // namespace e2e

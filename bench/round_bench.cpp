// The plug-in's cost per poll round and per data request. The stand-in host
// has no observer, so it records nothing; what its calls still cost (it
// queues the checked rules) is measured apart by replaying them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "bench_device.hpp"
#include "host_replay.hpp"
#include "plugin/command_codes.hpp"

namespace {

// The least of the repetitions: the machine this runs on is shared, and what
// else runs only ever adds time.
double Least(const std::vector<double>& runs) {
  return *std::min_element(runs.begin(), runs.end());
}

const std::vector<std::uint16_t>& Board() {
  static const std::vector<std::uint16_t> board = bench::BoardRegisters();
  return board;
}

void RoundMode1(benchmark::State& state) {
  const auto device = bench::MakeMode1Device();
  bench::AddHostReportRules(*device);
  for (auto _ : state) bench::RunRound(*device, Board());
  state.counters["signals"] = static_cast<double>(device->aiSignalMap_.size());
}
BENCHMARK(RoundMode1)->ComputeStatistics("min", Least);

void RoundMode5(benchmark::State& state) {
  const auto device = bench::MakeMode5Device();
  for (auto _ : state) bench::RunRound(*device, Board());
  state.counters["entries"] =
      static_cast<double>(device->upThresholdMap_.size() + device->up2ThresholdMap_.size() +
                          device->lowThresholdMap_.size() + device->low2ThresholdMap_.size());
}
BENCHMARK(RoundMode5)->ComputeStatistics("min", Least);

// The stand-in host's share of the two rounds above.
void HostShareMode1(benchmark::State& state) {
  const auto device = bench::MakeMode1Device();
  bench::AddHostReportRules(*device);
  bench::RunRound(*device, Board());
  bench::HostReplay host(*device, Board());
  for (auto _ : state) host.Run();
}
BENCHMARK(HostShareMode1)->ComputeStatistics("min", Least);

void HostShareMode5(benchmark::State& state) {
  const auto device = bench::MakeMode5Device();
  bench::RunRound(*device, Board());
  bench::HostReplay host(*device, Board());
  for (auto _ : state) host.Run();
}
BENCHMARK(HostShareMode5)->ComputeStatistics("min", Least);

// Every build is for a round the view does not show yet.
void ViewBuild(benchmark::State& state) {
  const auto device = bench::MakeMode1Device();
  bench::RunRound(*device, Board());
  for (auto _ : state) {
    ++device->roundsCompleted_;
    device->GenJsonData();
  }
}
BENCHMARK(ViewBuild)->ComputeStatistics("min", Least);

// The first request after the view was built: it writes the text.
void ViewText801(benchmark::State& state) {
  const auto device = bench::MakeMode1Device();
  bench::RunRound(*device, Board());
  std::vector<char> out(64 * 1024);
  int written = 0;
  for (auto _ : state) {
    device->viewText_.clear();
    device->DeviceIoControl(kCodeViewText, nullptr, 0, out.data(), static_cast<int>(out.size()),
                            written);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = written;
}
BENCHMARK(ViewText801)->ComputeStatistics("min", Least);

// Every later request of the same round: the text kept is copied out.
void ViewText801Again(benchmark::State& state) {
  const auto device = bench::MakeMode1Device();
  bench::RunRound(*device, Board());
  std::vector<char> out(64 * 1024);
  int written = 0;
  for (auto _ : state) {
    device->DeviceIoControl(kCodeViewText, nullptr, 0, out.data(), static_cast<int>(out.size()),
                            written);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = written;
}
BENCHMARK(ViewText801Again)->ComputeStatistics("min", Least);

void ViewPointer803(benchmark::State& state) {
  const auto device = bench::MakeMode1Device();
  bench::RunRound(*device, Board());
  Json::Value* view = nullptr;
  int written = 0;
  for (auto _ : state) {
    device->DeviceIoControl(kCodeViewPointer, nullptr, 0, &view, sizeof view, written);
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(ViewPointer803)->ComputeStatistics("min", Least);

}  // namespace

// Benchmark's own output goes to standard error, so that standard output can
// swallow the plug-in's diagnostic lines while the cases run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("compiler", VENTARO_COMPILER);
  benchmark::AddCustomContext("build_type", VENTARO_BUILD_TYPE);
  benchmark::ConsoleReporter console(benchmark::ConsoleReporter::OO_Tabular);
  console.SetOutputStream(&std::cerr);
  console.SetErrorStream(&std::cerr);
  {
    const bench::QuietStdout quiet;
    benchmark::RunSpecifiedBenchmarks(&console);
  }
  benchmark::Shutdown();
  return 0;
}

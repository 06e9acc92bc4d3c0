// The plug-in's cost per poll round and per data request. The stand-in host
// has no observer, so it records nothing; what its calls still cost (it
// queues the checked rules) is measured apart by replaying them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "alarm/format_number.hpp"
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

// Texts of alarm values (formatNumber): values it has not kept a text for,
// one it has, and the C library's "%.9g" on the same new values for scale.
const std::vector<float>& NumberValues() {
  static const std::vector<float> values = [] {
    std::vector<float> v;
    for (int i = 0; i < 4096; ++i) v.push_back(static_cast<float>(i - 1000) * 0.37f);
    for (int e = -30; e <= 30; ++e) v.push_back(std::pow(10.0f, static_cast<float>(e)) * 1.37f);
    return v;
  }();
  return values;
}

void NumberTextNew(benchmark::State& state) {
  const std::vector<float>& values = NumberValues();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatNumber(values[i]));
    i = i + 1 == values.size() ? 0 : i + 1;
  }
}
BENCHMARK(NumberTextNew)->ComputeStatistics("min", Least);

void NumberTextKnown(benchmark::State& state) {
  const float value = 26.7f;
  for (auto _ : state) benchmark::DoNotOptimize(formatNumber(value));
}
BENCHMARK(NumberTextKnown)->ComputeStatistics("min", Least);

void NumberTextPrintf(benchmark::State& state) {
  const std::vector<float>& values = NumberValues();
  std::size_t i = 0;
  char text[32];
  for (auto _ : state) {
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(values[i]));
    benchmark::DoNotOptimize(std::string(text));
    i = i + 1 == values.size() ? 0 : i + 1;
  }
}
BENCHMARK(NumberTextPrintf)->ComputeStatistics("min", Least);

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

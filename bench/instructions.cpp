// Instructions per round, counted by callgrind: unlike time, the count does
// not depend on what else the machine runs. Each kind of work runs a fixed
// number of times inside a function of its own, whose inclusive count
// instruction_counts.sh reads back.
#include <cstdio>
#include <vector>

#include "bench_device.hpp"
#include "host_replay.hpp"

namespace {

constexpr int kTimes = 100;

using Board = std::vector<std::uint16_t>;

[[gnu::noinline]] void CountedRoundsMode1(ventaro& device, const Board& board) {
  for (int i = 0; i < kTimes; ++i) bench::RunRound(device, board);
}
[[gnu::noinline]] void CountedRoundsMode5(ventaro& device, const Board& board) {
  for (int i = 0; i < kTimes; ++i) bench::RunRound(device, board);
}
[[gnu::noinline]] void CountedHostMode1(bench::HostReplay& host) {
  for (int i = 0; i < kTimes; ++i) host.Run();
}
[[gnu::noinline]] void CountedHostMode5(bench::HostReplay& host) {
  for (int i = 0; i < kTimes; ++i) host.Run();
}
[[gnu::noinline]] void CountedViewBuilds(ventaro& device) {
  for (int i = 0; i < kTimes; ++i) {
    ++device.roundsCompleted_;
    device.GenJsonData();
  }
}

}  // namespace

int main() {
  const Board board = bench::BoardRegisters();
  {
    const bench::QuietStdout quiet;
    const auto mode1 = bench::MakeMode1Device();
    bench::AddHostReportRules(*mode1);
    bench::RunRound(*mode1, board);
    bench::HostReplay host1(*mode1, board);
    const auto mode5 = bench::MakeMode5Device();
    bench::RunRound(*mode5, board);
    bench::HostReplay host5(*mode5, board);

    CountedRoundsMode1(*mode1, board);
    CountedHostMode1(host1);
    CountedRoundsMode5(*mode5, board);
    CountedHostMode5(host5);
    CountedViewBuilds(*mode1);
  }
  std::printf("times %d\n", kTimes);
  return 0;
}

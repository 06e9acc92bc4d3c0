/*
 * Builds the closing report of a site run from the counters its boards and lines kept. Board
 * figures are printed and added up in one pass, then come the lines' busy shares, the site totals
 * and the resource use of the process. Lags are histograms keyed by tenths of a millisecond, so
 * quantiles come from walking counts instead of sorting samples.
 */
#include "site_summary.hpp"

#include <sys/resource.h>

#include <cstdio>
#include <map>

namespace {

std::string Fixed(double value, int digits) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// Adds up the counts bucket by bucket, so a site quantile weighs every round start equally;
// averaging the boards' medians would not.
std::map<std::int64_t, std::int64_t> AllLags(const Site& site) {
  std::map<std::int64_t, std::int64_t> all;
  for (const Board* board : site.Boards()) {
    for (const auto& [tenthsOfMs, count] : board->LagCounts()) all[tenthsOfMs] += count;
  }
  return all;
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

// The quantile q (0 to 1) in seconds of lags counted per tenth of a
// millisecond.
double Quantile(const std::map<std::int64_t, std::int64_t>& lags, double q) {
  std::int64_t total = 0;
  for (const auto& entry : lags) total += entry.second;
  if (total == 0) return 0;
  // The rank counts from 0 and is rounded down. For lags {0: 3, 5: 1} the total is 4: q 0.5 gives
  // rank 1, reached in bucket 0; q 1 gives rank 3, reached in bucket 5, which is 0.0005 s.
  const auto rank = static_cast<std::int64_t>(q * static_cast<double>(total - 1));
  std::int64_t seen = 0;
  for (const auto& [tenthsOfMs, count] : lags) {
    seen += count;
    if (seen > rank) return static_cast<double>(tenthsOfMs) / 10'000;
  }
  // Reached when q is above 1 and the rank lies past the last count; the largest lag stands in.
  return static_cast<double>(lags.rbegin()->first) / 10'000;
}

double LagQuantile(const Site& site, double q) {
  return Quantile(AllLags(site), q);
}

std::string SiteSummaryText(const Site& site) {
  std::string text;
  std::int64_t completed = 0;
  std::int64_t failed = 0;
  std::int64_t planned = 0;
  const std::vector<Board*> boards = site.Boards();
  for (const Board* board : boards) {
    text += board->Summary().Text(board->Tag());
    text += "ventaro-host: " + board->Tag() + "start lag: median " +
            Fixed(Quantile(board->LagCounts(), 0.5) * 1000, 1) + " ms, max " +
            Fixed(Quantile(board->LagCounts(), 1) * 1000, 1) + " ms\n";
    completed += board->Summary().Completed();
    failed += board->Summary().Failed();
    // The planned rounds depend on the end time, which StopAndJoin sets.
    planned += board->RoundsPlanned(site.Ended(), site.Rounds());
  }
  for (const auto& line : site.Lines()) {
    const LineSnapshot s = line->Snapshot();
    // A line with no elapsed time shows 0 % instead of dividing by zero.
    const double share = s.elapsed.count() > 0 ? 100 * s.busy.count() / s.elapsed.count() : 0;
    text += "ventaro-host: line " + s.name + " (" + s.address + "): busy " + Fixed(share, 1) +
            " % of " + Fixed(s.elapsed.count(), 1) + " s\n";
  }
  text += "ventaro-host: site: " + std::to_string(boards.size()) + " boards on " +
          std::to_string(site.Lines().size()) + " lines: rounds " + std::to_string(completed) +
          " completed of " + std::to_string(planned) + " planned, " + std::to_string(failed) +
          " failed; start lag median " + Fixed(LagQuantile(site, 0.5) * 1000, 1) + " ms, p99 " +
          Fixed(LagQuantile(site, 0.99) * 1000, 1) + " ms\n";
  // Covers all threads of the process; Linux gives ru_maxrss in kilobytes.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  text += "ventaro-host: process: cpu " +
          Fixed(Seconds(usage.ru_utime) + Seconds(usage.ru_stime), 3) + " s, peak resident " +
          std::to_string(usage.ru_maxrss) + " kB\n";
  return text;
}

/*
 * Formats the status line of one round and gathers many rounds into the closing summary. Add
 * updates the totals, the time counts and the error counts together, and Text derives the median
 * and the error list from them without changing anything.
 */
#include "round_summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using Kind = vhost::ExchangeResult::Kind;

// The kinds the summary always lists, in this order.
constexpr Kind kSummaryKinds[] = {Kind::Timeout, Kind::Crc, Kind::Exception, Kind::Connection,
                                  Kind::Other};

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", s);
  return text;
}

// The median in seconds of the counted times: the middle one, or the mean
// of the two middle ones.
double Median(const std::map<std::int64_t, std::int64_t>& countsByMs, std::int64_t total) {
  // Zero-based ranks of the middle rounds, equal when the total is odd. With 2 rounds at 50 ms and
  // 2 at 70 ms the ranks are 1 and 2, which fall on 50 and 70, so the median is 0.06 s. The total
  // must equal the sum of the counts.
  const std::int64_t lower = (total - 1) / 2;
  const std::int64_t upper = total / 2;
  std::int64_t seen = 0;
  std::int64_t lowerMs = 0;
  for (const auto& [ms, count] : countsByMs) {
    if (seen <= lower && lower < seen + count) lowerMs = ms;
    if (upper < seen + count) return static_cast<double>(lowerMs + ms) / 2 / 1000;
    seen += count;
  }
  return 0;
}

}  // namespace

std::string StatusLine(const RoundReport& report, const std::string& tag) {
  std::string line = "ventaro-host: " + tag + "round " + std::to_string(report.number) + ": " +
                     Seconds(report.duration.count()) + ", ";
  return line + (report.completed ? "completed" : "failed (" + report.reason + ")");
}

void RoundSummary::Add(const RoundReport& report) {
  ++(report.completed ? completed_ : failed_);
  const double seconds = report.duration.count();
  // Read before the counter below is raised, since an empty map is what marks the first round;
  // otherwise the minimum would stay at its initial 0.
  const bool first = roundsByMillisecond_.empty();
  minSeconds_ = first ? seconds : std::min(minSeconds_, seconds);
  maxSeconds_ = first ? seconds : std::max(maxSeconds_, seconds);
  ++roundsByMillisecond_[std::llround(seconds * 1000)];
  // Tested first, so that a round left for a command counts as failed but adds to no error kind.
  if (report.abandoned) {
    ++abandoned_;
  } else if (!report.failure.ok()) {
    ++errors_[report.failure.kind];
    if (report.failure.kind == Kind::Exception) ++exceptionCodes_[report.failure.exceptionCode];
  } else if (!report.completed) {
    // Failed without a failed exchange, as when the plug-in threw or stopped asking.
    ++errors_[Kind::Other];
  }
}

std::string RoundSummary::Text(const std::string& tag) const {
  const std::string head = "ventaro-host: " + tag;
  std::string text = head + "rounds: " + std::to_string(completed_) + " completed, " +
                     std::to_string(failed_) + " failed";
  if (abandoned_ > 0) text += " (" + std::to_string(abandoned_) + " left for a command)";
  text += "\n" + head + "round time: ";
  if (roundsByMillisecond_.empty()) {
    text += "no rounds\n";
  } else {
    // Add raises exactly one of the two totals per round, so their sum matches the counted times.
    const double median = Median(roundsByMillisecond_, std::int64_t{completed_} + failed_);
    text += "min " + Seconds(minSeconds_) + ", median " + Seconds(median) + ", max " +
            Seconds(maxSeconds_) + "\n";
  }
  text += head + "errors:";
  const char* separator = " ";
  for (Kind kind : kSummaryKinds) {
    // A kind that never occurred is still listed, with 0.
    const auto it = errors_.find(kind);
    text += separator + std::string(vhost::KindName(kind)) + " " +
            std::to_string(it == errors_.end() ? 0 : it->second);
    separator = ", ";
    if (kind == Kind::Exception && !exceptionCodes_.empty()) {
      const char* inner = " (";
      for (const auto& [code, count] : exceptionCodes_) {
        text += inner + std::string("code ") + std::to_string(code) + ": " + std::to_string(count);
        inner = ", ";
      }
      text += ")";
    }
  }
  return text + "\n";
}

#include "round_summary.hpp"

#include <algorithm>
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

std::string StatusLine(const RoundReport& report) {
  std::string line = "ventaro-host: round " + std::to_string(report.number) + ": " +
                     Seconds(report.duration.count()) + ", ";
  return line + (report.completed ? "completed" : "failed (" + report.reason + ")");
}

void RoundSummary::Add(const RoundReport& report) {
  ++(report.completed ? completed_ : failed_);
  seconds_.push_back(report.duration.count());
  if (!report.failure.ok()) {
    ++errors_[report.failure.kind];
    if (report.failure.kind == Kind::Exception) ++exceptionCodes_[report.failure.exceptionCode];
  } else if (!report.completed) {
    ++errors_[Kind::Other];
  }
}

std::string RoundSummary::Text() const {
  std::string text = "ventaro-host: rounds: " + std::to_string(completed_) + " completed, " +
                     std::to_string(failed_) + " failed\n";
  text += "ventaro-host: round time: ";
  if (seconds_.empty()) {
    text += "no rounds\n";
  } else {
    const auto [min, max] = std::minmax_element(seconds_.begin(), seconds_.end());
    text += "min " + Seconds(*min) + ", median " + Seconds(Median(seconds_)) + ", max " +
            Seconds(*max) + "\n";
  }
  text += "ventaro-host: errors:";
  const char* separator = " ";
  for (Kind kind : kSummaryKinds) {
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

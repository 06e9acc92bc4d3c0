#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "round_run.hpp"

// "ventaro-host: round 3: 0.052 s, completed" or "..., failed (timeout: ...)";
// the tag ("room-a/101: " in site mode) goes after "ventaro-host: ".
std::string StatusLine(const RoundReport& report, const std::string& tag = "");

// Counts rounds and failures for the summary at exit.
class RoundSummary {
 public:
  void Add(const RoundReport& report);
  // Three lines: rounds, round time (min, median, max), errors by kind; the
  // tag goes after "ventaro-host: " in each.
  std::string Text(const std::string& tag = "") const;
  int Completed() const { return completed_; }
  int Failed() const { return failed_; }

 private:
  int completed_ = 0;
  int failed_ = 0;
  int abandoned_ = 0;  // of the failed ones: left for a command
  // Round times counted by the millisecond the summary shows them in: a
  // host that polls for years keeps one counter per distinct time instead of
  // one entry per round.
  std::map<std::int64_t, std::int64_t> roundsByMillisecond_;
  double minSeconds_ = 0;
  double maxSeconds_ = 0;
  std::map<vhost::ExchangeResult::Kind, int> errors_;
  std::map<int, int> exceptionCodes_;
};

#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "round_loop.hpp"

// "ventaro-host: round 3: 0.052 s, completed" or "..., failed (timeout: ...)".
std::string StatusLine(const RoundReport& report);

// Counts rounds and failures for the summary at exit.
class RoundSummary {
 public:
  void Add(const RoundReport& report);
  // Three lines: rounds, round time (min, median, max), errors by kind.
  std::string Text() const;

 private:
  int completed_ = 0;
  int failed_ = 0;
  // Round times counted by the millisecond the summary shows them in: a
  // host that polls for years keeps one counter per distinct time instead of
  // one entry per round.
  std::map<std::int64_t, std::int64_t> roundsByMillisecond_;
  double minSeconds_ = 0;
  double maxSeconds_ = 0;
  std::map<vhost::ExchangeResult::Kind, int> errors_;
  std::map<int, int> exceptionCodes_;
};

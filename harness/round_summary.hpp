#pragma once
#include <map>
#include <string>
#include <vector>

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
  std::vector<double> seconds_;
  std::map<vhost::ExchangeResult::Kind, int> errors_;
  std::map<int, int> exceptionCodes_;
};

#pragma once
#include <optional>
#include <string>

#include "round_run.hpp"

// What is typically wrong when rounds keep failing the same way, for the
// person at the board: after three failed rounds in a row of one kind, one
// line; then again only when the kind changes.
class FailureHints {
 public:
  // The hint line to print after this round, without the "ventaro-host: "
  // prefix, if one is due.
  std::optional<std::string> After(const RoundReport& report);

 private:
  using Kind = vhost::ExchangeResult::Kind;
  Kind runKind_ = Kind::Ok;
  int run_ = 0;
  std::optional<Kind> hinted_;
};

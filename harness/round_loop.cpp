/*
 * Runs poll rounds at a planned pace until the round count is reached or the stop source ends the
 * wait. Each report goes to the hooks for each round first, then, if the round completed, to the
 * others. Hooks run inside the loop, so a slow one uses up part of the wait before the next round.
 */
#include "round_loop.hpp"

#include <algorithm>
#include <exception>

#include "vhost/exchange.hpp"

namespace {
using Clock = std::chrono::steady_clock;
}

int RoundLoop::Run(const RoundSchedule& schedule, StopSource& stop) {
  const auto interval = std::chrono::duration_cast<Clock::duration>(schedule.interval);
  // Advances from the planned start, so small delays do not add up: due at 10 s and begun at 10.2
  // s, the next is due at 15 s for a 5 s interval.
  Clock::time_point nextStart = Clock::now();
  int number = 0;
  while (schedule.rounds == 0 || number < schedule.rounds) {
    if (number > 0 ? stop.WaitUntil(nextStart) : stop.Raised()) break;
    // A round that overran its interval is followed at once, without a burst
    // of rounds to catch up.
    nextStart = std::max(nextStart + interval, Clock::now());
    const RoundReport report = RunRound(++number);
    for (const Hook& hook : eachRound_) hook(report);
    if (report.completed) {
      for (const Hook& hook : completedRound_) hook(report);
    }
  }
  return number;
}

RoundReport RoundLoop::RunRound(int number) {
  RoundReport report;
  report.number = number;
  const Clock::time_point start = Clock::now();
  try {
    device_.RefreshStatus();
    const vhost::ExchangeOutcome outcome = vhost::RunExchange(device_, line_);
    report.completed = outcome.completed;
    report.requests = outcome.requests;
    report.failure = outcome.failure;
    if (!outcome.failure.ok()) {
      report.reason =
          std::string(vhost::KindName(outcome.failure.kind)) + ": " + outcome.failure.detail;
    } else if (!outcome.completed) {
      report.reason =
          "the plug-in stopped asking after " + std::to_string(outcome.requests) + " requests";
    }
  } catch (const std::exception& e) {
    report.completed = false;
    report.reason = std::string("the plug-in threw: ") + e.what();
  }
  report.duration = Clock::now() - start;
  return report;
}

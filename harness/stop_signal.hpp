#pragma once
#include <chrono>

#include "round_loop.hpp"

// SIGINT and SIGTERM ask the harness to stop after the round under way.
// Both are blocked for the whole process and read from a signal descriptor,
// so a library call in progress is never interrupted half-way.
class StopSignal : public StopSource {
 public:
  StopSignal();
  ~StopSignal() override;
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool Raised() override;
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) override;

 private:
  bool Poll(int timeoutMs);
  int fd_;
  bool raised_ = false;
};

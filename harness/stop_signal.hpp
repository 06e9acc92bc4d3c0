#pragma once
#include <chrono>

// SIGINT and SIGTERM ask the harness to stop after the round under way.
// Both are blocked for the whole process and read from a signal descriptor,
// so a library call in progress is never interrupted half-way.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool Raised();
  // Waits until the deadline; true when a stop was asked for.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline);

 private:
  bool Poll(int timeoutMs);
  int fd_;
  bool raised_ = false;
};

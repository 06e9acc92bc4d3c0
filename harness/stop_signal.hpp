#pragma once

// SIGINT and SIGTERM ask the harness to stop after the rounds under way.
// Both are blocked for the whole process and read from a signal descriptor,
// so a library call in progress is never interrupted half-way. Made before
// the first thread starts, so that every thread inherits the mask.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool Raised();
  // Waits for a stop signal (true) or for the descriptor to become readable
  // (false).
  bool WaitOr(int fd);

 private:
  bool Poll(int otherFd, int timeoutMs);
  int fd_;
  bool raised_ = false;
};

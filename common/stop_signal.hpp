#pragma once

// SIGINT and SIGTERM ask a tool to stop. Both are blocked for the whole
// process and read from a signal descriptor, so a library call in progress is
// never interrupted half-way; a tool waits on the descriptor beside its line.
// Made before the first thread starts, so that every thread inherits the mask.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Readable once a stop is asked for; -1 when the descriptor could not be
  // made and the signals keep their default action.
  int Fd() const { return fd_; }
  bool Raised();
  // Waits for a stop signal (true) or for the descriptor to become readable
  // (false).
  bool WaitOr(int fd);

 private:
  bool Poll(int otherFd, int timeoutMs);
  int fd_;
  bool raised_ = false;
};

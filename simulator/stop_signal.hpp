#pragma once

// SIGINT and SIGTERM end the simulator. Both are blocked and read from a
// signal descriptor that the serve loop waits on beside the line.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  int Fd() const { return fd_; }

 private:
  int fd_;
};

#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "scratch_dir.hpp"

namespace e2e {

// A program run by a test. Standard output and error go to files, or
// standard output to a pipe the test reads lines from. A child still running
// when the object goes away is killed.
class ChildProcess {
 public:
  struct Launch {
    std::vector<std::string> argv;
    std::string stdoutPath;  // empty: a pipe, read with ReadLine
    std::string stderrPath;  // empty: /dev/null
    std::string cwd;         // empty: the test's
    // empty: /dev/null. Opened for reading and writing, so a FIFO the test
    // writes commands into never blocks the start or ends the input early.
    std::string stdinPath;
  };

  explicit ChildProcess(const Launch& launch);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // One line from the piped standard output, without its newline; empty
  // when none came in time.
  std::string ReadLine(std::chrono::milliseconds timeout);
  void Signal(int signal) const;
  // The exit status, or -1 when the child did not end in time (it is then
  // killed) or died of a signal.
  int Wait(std::chrono::milliseconds timeout);
  // After Wait: the signal the child died of before the time limit, or 0.
  int EndingSignal() const { return endingSignal_; }

 private:
  pid_t pid_ = -1;
  int stdoutPipe_ = -1;
  std::string pending_;
  bool reaped_ = false;
  int exitStatus_ = -1;
  int endingSignal_ = 0;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
std::vector<std::string> Lines(const std::string& text);

}  // namespace e2e

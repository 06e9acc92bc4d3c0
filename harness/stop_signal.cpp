/*
 * Turns SIGINT and SIGTERM into a flag that can be polled. The constructor blocks both and opens a
 * signal descriptor; Poll reads it and latches the result.
 */
#include "stop_signal.hpp"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

StopSignal::StopSignal() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  fd_ = signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
  // Without the descriptor the signals keep their default action.
  if (fd_ < 0) sigprocmask(SIG_UNBLOCK, &stop, nullptr);
}

StopSignal::~StopSignal() {
  if (fd_ >= 0) close(fd_);
}

bool StopSignal::Raised() {
  return Poll(0);
}

bool StopSignal::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  for (auto now = std::chrono::steady_clock::now(); now < deadline;
       now = std::chrono::steady_clock::now()) {
    // Rounded up, because a remainder below a millisecond would become a zero timeout and spin.
    // The cap keeps the value within an int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    if (Poll(static_cast<int>(std::min<decltype(left)>(left, 60'000)))) return true;
  }
  return Raised();
}

bool StopSignal::Poll(int timeoutMs) {
  // Once raised, the answer stays true without another read, as the read consumed the signal.
  if (raised_ || fd_ < 0) return raised_;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) > 0) {
    signalfd_siginfo info;
    raised_ = read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
  }
  return raised_;
}

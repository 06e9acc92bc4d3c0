#include "stop_signal.hpp"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

StopSignal::StopSignal() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  // Blocked before any thread starts, so every thread inherits the mask and
  // only the descriptor ever sees the signals.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  fd_ = signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
  // Without the descriptor the signals keep their default action.
  if (fd_ < 0) sigprocmask(SIG_UNBLOCK, &stop, nullptr);
}

StopSignal::~StopSignal() {
  if (fd_ >= 0) close(fd_);
}

bool StopSignal::Raised() {
  return Poll(-1, 0);
}

bool StopSignal::WaitOr(int fd) {
  return Poll(fd, -1);
}

bool StopSignal::Poll(int otherFd, int timeoutMs) {
  if (raised_) return true;
  pollfd p[2] = {{fd_, POLLIN, 0}, {otherFd, POLLIN, 0}};
  for (;;) {
    const int ready = poll(p, 2, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return raised_;
    if ((p[0].revents & POLLIN) != 0) {
      signalfd_siginfo info;
      raised_ = read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
      if (raised_) return true;
    }
    if ((p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return false;
    if (timeoutMs == 0) return raised_;
  }
}

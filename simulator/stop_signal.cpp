#include "stop_signal.hpp"

#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>

StopSignal::StopSignal() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  fd_ = signalfd(-1, &stop, SFD_CLOEXEC);
  // Without the descriptor the signals keep their default action.
  if (fd_ < 0) sigprocmask(SIG_UNBLOCK, &stop, nullptr);
}

StopSignal::~StopSignal() {
  if (fd_ >= 0) close(fd_);
}

/*
 * Starts a program through posix_spawn with its three standard streams redirected, and follows it
 * until it is reaped. The constructor reports no error itself: a failed start leaves pid_ at -1,
 * and the other methods check that. Wait reaps the child at most once and sets reaped_, after
 * which Signal and the destructor leave the process id alone, since the system may have given it
 * to another process. Small helpers for reading, writing and splitting text follow.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

ChildProcess::ChildProcess(const Launch& launch) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The -1 stands for no pipe: with standard output sent to a file, stdoutPipe_ ends up as -1 and
  // ReadLine returns empty at once.
  int pipeFds[2] = {-1, -1};
  if (launch.stdoutPath.empty()) {
    // Both ends close on exec; the child keeps just the dup2 copy on its standard output, which
    // does not inherit the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, launch.stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  const std::string errPath = launch.stderrPath.empty() ? "/dev/null" : launch.stderrPath;
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (launch.stdinPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, launch.stdinPath.c_str(), O_RDWR, 0);
  }
  // File actions run in the order they were added, so relative stream paths above are resolved in
  // the test's directory, before the change to cwd.
  if (!launch.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.cwd.c_str());

  std::vector<char*> argv;
  // The pointers borrow from launch.argv, which outlives the spawn call.
  for (const std::string& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child starts as from a terminal: the stop signals at their default
  // action and none blocked, whatever the test runner inherited.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &stopSignals);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // posix_spawn returns an error number and may leave pid_ unspecified on failure, hence the reset
  // to -1.
  if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, read would not see end of file after the child's exit.
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  stdoutPipe_ = pipeFds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    // SIGKILL alone would leave a zombie until the test process ends.
    waitpid(pid_, nullptr, 0);
  }
  if (stdoutPipe_ >= 0) close(stdoutPipe_);
}

std::string ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pending_.find('\n') == std::string::npos && stdoutPipe_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{stdoutPipe_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check above.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[256];
    const ssize_t n = read(stdoutPipe_, chunk, sizeof chunk);
    // At end of file an unfinished line stays in pending_ and is not returned.
    if (n <= 0) return {};
    pending_.append(chunk, static_cast<std::size_t>(n));
  }
  const std::size_t end = pending_.find('\n');
  if (end == std::string::npos) return {};
  std::string line = pending_.substr(0, end);
  // Text after the newline is kept for the next call, as one read may bring several lines.
  pending_.erase(0, end + 1);
  return line;
}

void ChildProcess::Signal(int signal) const {
  if (pid_ > 0 && !reaped_) kill(pid_, signal);
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reaped_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      // An exit with 3 gives status 3 and signal 0; death by SIGTERM gives -1 and 15.
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      endingSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      // The status is dropped, so a child killed here for lateness shows -1 with ending signal 0.
      waitpid(pid_, nullptr, 0);
      reaped_ = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return exitStatus_;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened gives an empty string, the same as an empty file.
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty line: "a\nb\n" and "a\nb" both give two lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace e2e

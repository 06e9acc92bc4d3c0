/*
 * Swaps file descriptor 1 for the diagnostic target in Install and puts the real output back in
 * the destructor, so the redirection lasts as long as the object.
 */
#include "output_redirect.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

std::unique_ptr<OutputRedirect> OutputRedirect::Install(const std::string& diagPath,
                                                        std::string& error) {
  // Text buffered before the swap would otherwise come out at the diagnostic target.
  std::cout.flush();
  std::fflush(stdout);
  const int diag = diagPath.empty()
                       ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)
                       : open(diagPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (diag < 0) {
    error = "cannot open diag file " + diagPath + ": " + std::strerror(errno);
    return nullptr;
  }
  const int real = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  std::FILE* out = real < 0 ? nullptr : fdopen(real, "w");
  if (out == nullptr || dup2(diag, STDOUT_FILENO) < 0) {
    error = std::string("cannot redirect standard output: ") + std::strerror(errno);
    if (out != nullptr) std::fclose(out);
    close(diag);
    return nullptr;
  }
  close(diag);
  return std::unique_ptr<OutputRedirect>(new OutputRedirect(out));
}

OutputRedirect::~OutputRedirect() {
  // Buffered diagnostic text must leave before descriptor 1 is restored, and out_ stays open until
  // dup2 has copied it.
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(out_);
  dup2(fileno(out_), STDOUT_FILENO);
  std::fclose(out_);
}

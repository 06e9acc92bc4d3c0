#pragma once
#include <cstdio>
#include <memory>
#include <string>

// The plug-in writes its diagnostic lines to standard output. The harness
// keeps standard output for its own machine-readable lines, so it takes the
// real standard output aside and points file descriptor 1 at the diagnostic
// target (a file, or standard error).
class OutputRedirect {
 public:
  // diagPath empty: the diagnostic lines go to standard error.
  static std::unique_ptr<OutputRedirect> Install(const std::string& diagPath, std::string& error);
  ~OutputRedirect();
  OutputRedirect(const OutputRedirect&) = delete;
  OutputRedirect& operator=(const OutputRedirect&) = delete;

  // The real standard output.
  std::FILE* Out() const { return out_; }

 private:
  explicit OutputRedirect(std::FILE* out) : out_(out) {}
  std::FILE* out_;
};

#pragma once
#include <cstdio>
#include <mutex>
#include <string>

// Writes whole lines to one stream from any thread: the boards of a site
// report from their lines' threads, and a reader (jq, a test) must never see
// two lines run into each other.
class LinePrinter {
 public:
  explicit LinePrinter(std::FILE* out) : out_(out) {}
  // The line and its newline in one write, flushed.
  void Print(const std::string& line);

 private:
  std::mutex mutex_;
  std::FILE* out_;
};

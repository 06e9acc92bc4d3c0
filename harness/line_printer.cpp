/*
 * Builds the full text before locking, so threads wait only for output.
 */
#include "line_printer.hpp"

void LinePrinter::Print(const std::string& line) {
  const std::string whole = line + "\n";
  const std::lock_guard<std::mutex> lock(mutex_);
  std::fwrite(whole.data(), 1, whole.size(), out_);
  std::fflush(out_);
}

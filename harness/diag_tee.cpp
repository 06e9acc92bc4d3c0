/*
 * Stands in for std::cout's buffer and joins the pieces each thread writes into whole lines. Both
 * stream entry points feed Take, which collects into the thread's own pending text; at a line end
 * Emit writes the line to descriptor 1 and then calls the sink on that same thread.
 */
#include "diag_tee.hpp"

#include <unistd.h>

#include <iostream>

#include "board.hpp"

namespace {
// Each thread's line under way: the plug-in writes a line in pieces.
thread_local std::string pending;
}  // namespace

DiagTee::DiagTee(Sink sink) : sink_(std::move(sink)) {
  std::cout.flush();
  previous_ = std::cout.rdbuf(this);
}

DiagTee::~DiagTee() {
  std::cout.rdbuf(previous_);
  if (!pending.empty()) Emit(pending);
  pending.clear();
}

DiagTee::int_type DiagTee::overflow(int_type c) {
  // Returning eof would tell the stream that the write failed, so a call without a character
  // answers with another value.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  Take(&ch, 1);
  return c;
}

std::streamsize DiagTee::xsputn(const char* s, std::streamsize n) {
  Take(s, static_cast<std::size_t>(n));
  return n;
}

void DiagTee::Take(const char* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] == '\n') {
      Emit(pending);
      pending.clear();
    } else {
      pending += s[i];
    }
  }
}

void DiagTee::Emit(const std::string& line) {
  {
    const std::lock_guard<std::mutex> lock(writeMutex_);
    const std::string whole = line + '\n';
    std::size_t done = 0;
    while (done < whole.size()) {
      // write may accept only part of the line, so the loop resumes at done; an error ends it, and
      // the sink still gets the line.
      const ssize_t n = write(STDOUT_FILENO, whole.data() + done, whole.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  // Called outside the lock, so a slow sink does not block other threads' output; it can therefore
  // run on several threads at once.
  sink_(Board::DrivenOnThisThread(), line);
}

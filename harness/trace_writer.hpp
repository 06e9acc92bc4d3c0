#pragma once
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "json_line.hpp"
#include "vhost/host_call.hpp"

// One host call as a JSON line, {"call":NAME,"args":[...]}: byte buffers as
// lowercase hex, floats as the shortest number that reads back to the same
// float, texts as UTF-8 strings.
std::string FormatTraceLine(const vhost::HostCall& call);

// Appends every host call of the plug-in to a file, one line each, flushed
// so that a crash keeps what came before it. The devices of a site share
// one file; each line then starts with the members that name the board.
class TraceWriter {
 public:
  static std::unique_ptr<TraceWriter> Open(const std::string& path, std::string& error);
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // The observer of one device; lives as long as the writer.
  vhost::HostObserver& ForBoard(std::vector<LineMember> origin);

 private:
  class BoardTrace;
  explicit TraceWriter(std::FILE* file);
  void Write(const std::string& line);

  std::mutex mutex_;
  std::FILE* file_;
  std::vector<std::unique_ptr<BoardTrace>> boards_;
};

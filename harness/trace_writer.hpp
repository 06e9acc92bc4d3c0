#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "vhost/host_call.hpp"

// One host call as a JSON line, {"call":NAME,"args":[...]}: byte buffers as
// lowercase hex, floats as the shortest number that reads back to the same
// float, texts as UTF-8 strings.
std::string FormatTraceLine(const vhost::HostCall& call);

// Appends every host call of the plug-in to a file, one line each, flushed
// so that a crash keeps what came before it.
class TraceWriter : public vhost::HostObserver {
 public:
  static std::unique_ptr<TraceWriter> Open(const std::string& path, std::string& error);
  ~TraceWriter() override;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  void OnHostCall(const vhost::HostCall& call) override;

 private:
  explicit TraceWriter(std::FILE* file) : file_(file) {}
  std::FILE* file_;
};

/*
 * Writes host calls as JSON lines to one shared file. Each board gets its own observer, which
 * formats a call, puts the board's members in front and hands the finished line to Write, where a
 * mutex keeps lines of different threads apart.
 */
#include "trace_writer.hpp"

#include <cerrno>
#include <cstring>

#include "json_text.hpp"

namespace {

// Two digits per byte, high half first: 0x0A becomes 0a. The quotes are included.
std::string HexText(const vhost::Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex = "\"";
  for (std::uint8_t b : bytes.data) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex + "\"";
}

// One overload per kind of argument, chosen by std::visit.
struct ArgText {
  std::string operator()(bool v) const { return v ? "true" : "false"; }
  std::string operator()(std::int64_t v) const { return std::to_string(v); }
  std::string operator()(float v) const { return JsonFloat(v); }
  std::string operator()(const std::string& v) const { return JsonString(v); }
  std::string operator()(const vhost::Bytes& v) const { return HexText(v); }
};

}  // namespace

std::string FormatTraceLine(const vhost::HostCall& call) {
  std::string line = "{\"call\":" + JsonString(call.name) + ",\"args\":[";
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    if (i > 0) line += ',';
    line += std::visit(ArgText{}, call.args[i]);
  }
  return line + "]}";
}

class TraceWriter::BoardTrace : public vhost::HostObserver {
 public:
  BoardTrace(TraceWriter& writer, std::vector<LineMember> origin)
      : writer_(writer), origin_(std::move(origin)) {}
  void OnHostCall(const vhost::HostCall& call) override {
    // The newline goes in with the text, so one locked write covers the whole line.
    writer_.Write(WithMembers(origin_, FormatTraceLine(call)) + "\n");
  }

 private:
  TraceWriter& writer_;
  std::vector<LineMember> origin_;
};

TraceWriter::TraceWriter(std::FILE* file) : file_(file) {}

std::unique_ptr<TraceWriter> TraceWriter::Open(const std::string& path, std::string& error) {
  // Mode "a" keeps earlier traces; "e" closes the file in a program started by exec.
  std::FILE* file = std::fopen(path.c_str(), "ae");
  if (file == nullptr) {
    error = "cannot open trace file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<TraceWriter>(new TraceWriter(file));
}

TraceWriter::~TraceWriter() {
  std::fclose(file_);
}

vhost::HostObserver& TraceWriter::ForBoard(std::vector<LineMember> origin) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Held by pointer, so the returned reference stays valid when the vector grows.
  boards_.push_back(std::make_unique<BoardTrace>(*this, std::move(origin)));
  return *boards_.back();
}

void TraceWriter::Write(const std::string& line) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

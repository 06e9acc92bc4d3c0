#include "trace_writer.hpp"

#include <cerrno>
#include <cstring>

#include "json_text.hpp"

namespace {

std::string HexText(const vhost::Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex = "\"";
  for (std::uint8_t b : bytes.data) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex + "\"";
}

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

std::unique_ptr<TraceWriter> TraceWriter::Open(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "ae");
  if (file == nullptr) {
    error = "cannot open trace file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<TraceWriter>(new TraceWriter(file));
}

TraceWriter::~TraceWriter() {
  std::fclose(file_);
}

void TraceWriter::OnHostCall(const vhost::HostCall& call) {
  const std::string line = FormatTraceLine(call) + "\n";
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

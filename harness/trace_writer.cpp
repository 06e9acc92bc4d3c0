#include "trace_writer.hpp"

#include <json/writer.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

std::string Quoted(const std::string& text) {
  static const Json::StreamWriterBuilder builder = [] {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;
    return b;
  }();
  return Json::writeString(builder, Json::Value(text));
}

// JSON has no NaN or infinity; such a value shows as null.
std::string FloatText(float value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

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
  std::string operator()(float v) const { return FloatText(v); }
  std::string operator()(const std::string& v) const { return Quoted(v); }
  std::string operator()(const vhost::Bytes& v) const { return HexText(v); }
};

}  // namespace

std::string FormatTraceLine(const vhost::HostCall& call) {
  std::string line = "{\"call\":" + Quoted(call.name) + ",\"args\":[";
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

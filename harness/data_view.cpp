#include "data_view.hpp"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>
#include <vector>

#include "plugin/command_codes.hpp"

namespace {
constexpr int kFirstBufferSize = 64 * 1024;
}  // namespace

std::string FetchDataView(QZNVDevice& device, std::string& problem) {
  std::vector<char> buffer(kFirstBufferSize);
  int written = 0;
  int result = device.DeviceIoControl(kCodeViewText, nullptr, 0, buffer.data(),
                                      static_cast<int>(buffer.size()), written);
  // The device tells how much room the text needs when the buffer is short.
  if (result == -1 && written > static_cast<int>(buffer.size())) {
    buffer.resize(static_cast<std::size_t>(written));
    written = 0;
    result = device.DeviceIoControl(kCodeViewText, nullptr, 0, buffer.data(),
                                    static_cast<int>(buffer.size()), written);
  }
  if (result != 0 || written <= 0 || written > static_cast<int>(buffer.size())) return "null";

  std::string text(buffer.data(), static_cast<std::size_t>(written));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) return "null";
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value parsed;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) {
    problem = "the data view is not valid JSON: " + errors;
    return "null";
  }
  if (text.find('\n') != std::string::npos) {
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    compact["emitUTF8"] = true;
    return Json::writeString(compact, parsed);
  }
  return text;
}

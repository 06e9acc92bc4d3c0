/*
 * Gets the view text from the device and shapes it for two uses: as a value inside a line, or as
 * parsed JSON. Both start from FetchViewText, which tries a second time with a larger buffer when
 * the first is too small.
 */
#include "data_view.hpp"

#include <vector>

#include "plugin/command_codes.hpp"
#include "readable_view.hpp"

namespace {
constexpr int kFirstBufferSize = 64 * 1024;
}  // namespace

std::optional<std::string> FetchViewText(QZNVDevice& device) {
  std::vector<char> buffer(kFirstBufferSize);
  int written = 0;
  int result = device.DeviceIoControl(kCodeViewText, nullptr, 0, buffer.data(),
                                      static_cast<int>(buffer.size()), written);
  // The device tells how much room the text needs when the buffer is short.
  if (result == -1 && written > static_cast<int>(buffer.size())) {
    // A text of 100000 bytes makes the first call give -1 with written at 100000, more than the
    // 65536 on hand; the second call then has exactly that room.
    buffer.resize(static_cast<std::size_t>(written));
    written = 0;
    result = device.DeviceIoControl(kCodeViewText, nullptr, 0, buffer.data(),
                                    static_cast<int>(buffer.size()), written);
  }
  // A length beyond the buffer must be refused here, or the string would be built from memory past
  // its end.
  if (result != 0 || written <= 0 || written > static_cast<int>(buffer.size())) {
    return std::nullopt;
  }
  return std::string(buffer.data(), static_cast<std::size_t>(written));
}

std::string ViewValueText(const std::optional<std::string>& text) {
  if (!text) return "null";
  std::string value = *text;
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' ')) {
    value.pop_back();
  }
  return value.empty() ? "null" : value;
}

Json::Value FetchDataView(QZNVDevice& device, std::string& problem) {
  const std::optional<std::string> text = FetchViewText(device);
  Json::Value view;
  // A missing text leaves problem untouched, so callers can tell "no view yet" from a refused text
  // although both return null.
  if (!text || !ParseViewText(*text, view, problem)) return Json::Value();
  return view;
}

#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plugin/command_codes.hpp"
#include "plugin/ventaro.hpp"

namespace control {

// One DeviceIoControl call as the host made it; handlers report the size of
// their result through written.
struct IoRequest {
  int code;
  const void* in;
  int inLen;
  void* out;
  int outLen;
  int& written;
};

inline constexpr int kRequestRefused = -1;

// Whole 16-bit words in the input; none when the host gave no buffer.
inline int InputWordCount(const IoRequest& request) {
  return request.in != nullptr && request.inLen > 0 ? request.inLen / 2 : 0;
}

// The host's buffer has no alignment promise, so words are copied out.
inline std::uint16_t InputWord(const IoRequest& request, int index) {
  std::uint16_t word;
  std::memcpy(&word, static_cast<const unsigned char*>(request.in) + std::ptrdiff_t{2} * index,
              sizeof word);
  return word;
}

// A missing buffer is only taken as an empty text.
inline bool InputIsText(const IoRequest& request) {
  return request.inLen == 0 || (request.inLen > 0 && request.in != nullptr);
}

// Bytes a handler may write to out; none when the host gave no buffer.
inline std::size_t OutputRoom(const IoRequest& request) {
  return request.out != nullptr && request.outLen > 0 ? static_cast<std::size_t>(request.outLen)
                                                      : 0;
}

// A command takes over the line: its tag replaces that of any exchange under
// way (abandoning an unfinished poll round), so the acknowledgement finds its
// handler, and the outcome of the previous write no longer applies.
inline void BeginCommand(ventaro& device, int code) {
  device.tab_ = code;
  device.writeResult_ = kWriteNone;
  device.OpenPort();
}

inline int PassOn(ventaro& device, const IoRequest& request) {
  return device.QZNVDevice::DeviceIoControl(request.code, request.in, request.inLen, request.out,
                                            request.outLen, request.written);
}

}  // namespace control

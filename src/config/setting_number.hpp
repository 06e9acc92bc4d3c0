#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

// A whole number that the settings give as text, read as strtol reads it in
// base 10: leading digits count, a text without them gives 0. A number too
// large for strtol or for a 32-bit setting counts as 0 too, rather than as
// whatever its low bits say; long is 32 bits on some of the boards' hosts and
// 64 on others, and the same settings must mean the same on both.
inline std::int32_t SettingInt32(const std::string& text) {
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return 0;
  if constexpr (sizeof(long) > sizeof(std::int32_t)) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
      return 0;
    }
  }
  return static_cast<std::int32_t>(value);
}

#pragma once
#include <cstdint>
#include <string>
#include <type_traits>

#include "vhost/host_call.hpp"

namespace vhost {

inline HostArg Arg(bool v) {
  return v;
}
// Every integer is recorded as a 64-bit one. One template, not an overload
// per type: where std::size_t is unsigned int (32-bit ARM) those two
// overloads would be the same function.
template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
inline HostArg Arg(T v) {
  return static_cast<std::int64_t>(v);
}
inline HostArg Arg(float v) {
  return v;
}
inline HostArg Arg(const std::string& v) {
  return v;
}
inline HostArg Arg(const char* v) {
  return std::string(v);
}

// A buffer the plug-in handed over; copied only when an observer is told.
struct BytesAt {
  const void* p;
  std::size_t n;
};

inline BytesAt BytesOf(const void* p, std::size_t n) {
  return {p, n};
}

inline HostArg Arg(BytesAt at) {
  const auto* b = static_cast<const std::uint8_t*>(at.p);
  return Bytes{std::vector<std::uint8_t>(b, b + (at.p ? at.n : 0))};
}

// Tells the observer about one host call; costs nothing without one.
template <class... A>
void Record(HostObserver* observer, const char* name, const A&... args) {
  if (observer == nullptr) return;
  observer->OnHostCall(HostCall{name, {Arg(args)...}});
}

}  // namespace vhost

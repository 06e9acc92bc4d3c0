#include "alarm/format_number.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "alarm/decimal_digits.hpp"

namespace {

// The texts made last on this thread, each under the bits of its value. The
// threshold checks format every evaluated value in every round, and a
// board's values seldom change from one round to the next.
struct KnownText {
  std::uint32_t bits;
  std::uint8_t length;  // 0: nothing kept yet
  char text[number_text::kLongestText];
};
constexpr int kKnownTextBits = 6;
thread_local std::array<KnownText, std::size_t{1} << kKnownTextBits> knownTexts{};

KnownText& KnownTextOf(std::uint32_t bits) {
  constexpr std::uint32_t kSpread = 2654435761U;  // Knuth's multiplicative hash
  return knownTexts[(bits * kSpread) >> (32 - kKnownTextBits)];
}

}  // namespace

std::string formatNumber(float value) {
  // Spelled out rather than left to the library, whose texts for these
  // differ between C libraries.
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return std::signbit(value) ? "-inf" : "inf";
  if (value == 0.0f) return std::signbit(value) ? "-0" : "0";
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  KnownText& known = KnownTextOf(bits);
  if (known.length == 0 || known.bits != bits) {
    known.bits = bits;
    known.length = static_cast<std::uint8_t>(number_text::WriteGeneral(bits, known.text));
  }
  return std::string(known.text, known.length);
}

#include "alarm/format_number.hpp"

#include <cmath>
#include <cstdio>

namespace {
constexpr int kSignificantDigits = 9;
}

std::string formatNumber(float value) {
  // Spelled out rather than left to printf, whose texts for these differ
  // between C libraries.
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return std::signbit(value) ? "-inf" : "inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.*g", kSignificantDigits, static_cast<double>(value));
  return text;
}

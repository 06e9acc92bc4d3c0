#include "json_text.hpp"

#include <json/value.h>
#include <json/writer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Whole numbers in full (180, not the shorter 1.8e+02), else the fewest
// significant digits that parse back to the value. printf is used rather
// than to_chars, which the oldest compilers the project supports lack for
// floating point.
template <class Number, class Parse>
std::string Shortest(Number value, int mostDigits, Parse parse) {
  if (!std::isfinite(value)) return "null";
  char text[40];
  if (std::fabs(value) < Number(1e15) && std::nearbyint(value) == value) {
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    return text;
  }
  for (int digits = 1; digits <= mostDigits; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (parse(text) == value) break;
  }
  return text;
}

}  // namespace

std::string JsonString(const std::string& text) {
  static const Json::StreamWriterBuilder builder = [] {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;
    return b;
  }();
  return Json::writeString(builder, Json::Value(text));
}

std::string JsonFloat(float value) {
  return Shortest(value, 9, [](const char* text) { return std::strtof(text, nullptr); });
}

std::string JsonDouble(double value) {
  return Shortest(value, 17, [](const char* text) { return std::strtod(text, nullptr); });
}

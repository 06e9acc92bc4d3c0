#include "json_text.hpp"

#include <json/value.h>
#include <json/writer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
  if (!std::isfinite(value)) return "null";
  char text[32];
  // Whole numbers in full: 180, not the shorter 1.8e+02.
  if (std::fabs(value) < 1e9f && std::nearbyint(value) == value) {
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    return text;
  }
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

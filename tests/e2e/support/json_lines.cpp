#include "support/json_lines.hpp"

#include <json/reader.h>

#include <sstream>

#include "support/child_process.hpp"

namespace e2e {

bool ParseJsonLine(const std::string& line, Json::Value& value) {
  std::istringstream in(line);
  std::string errors;
  return Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors);
}

std::vector<Json::Value> ParseJsonLines(const std::string& text) {
  std::vector<Json::Value> values;
  for (const std::string& line : Lines(text)) {
    Json::Value value;
    if (!ParseJsonLine(line, value)) value = "unparsable: " + line;
    values.push_back(value);
  }
  return values;
}

}  // namespace e2e

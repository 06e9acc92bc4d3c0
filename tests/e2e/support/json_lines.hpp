#pragma once
#include <json/value.h>

#include <string>
#include <vector>

namespace e2e {

// One line of JSON as the harness prints it; false when it does not parse.
bool ParseJsonLine(const std::string& line, Json::Value& value);

// Every line of the text parsed; a line that does not parse gives a text
// value "unparsable: " followed by the line.
std::vector<Json::Value> ParseJsonLines(const std::string& text);

}  // namespace e2e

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

// True for local ISO 8601 with the zone's offset: 2026-12-18T20:16:11+08:00.
bool IsLocalIsoTime(const std::string& text);

// A harness line with its leading "time" member taken out, for comparing the
// rest byte for byte; a line whose time is missing or malformed comes back
// unchanged, so the comparison fails.
std::string WithoutTime(const std::string& line);
std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines);

// The "view" of each view line of standard output, in order; other lines
// (writes, alarm events) are left out.
std::vector<Json::Value> ViewsOf(const std::string& out);

}  // namespace e2e

/*
 * Turns the harness's printed lines into JSON values and strips their times so that outputs of
 * different runs can be compared. Lines that do not parse stay in the list as text values, so
 * positions still match the printed lines.
 */
#include "support/json_lines.hpp"

#include <json/reader.h>

#include <regex>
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

bool IsLocalIsoTime(const std::string& text) {
  // The pattern checks digits and separators, not ranges: a month of 13 still matches.
  static const std::regex kIso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  return std::regex_match(text, kIso);
}

std::string WithoutTime(const std::string& line) {
  static const std::regex kTimeFirst(R"re(^\{"time":"([^"]*)",)re");
  std::smatch match;
  // Group 1 is the time's text without its quotes.
  if (!std::regex_search(line, match, kTimeFirst) || !IsLocalIsoTime(match[1].str())) return line;
  // The match takes in the opening brace and the comma, so the brace is put back:
  // {"time":"2026-12-18T20:16:11+08:00","a":1} becomes {"a":1}.
  return "{" + match.suffix().str();
}

std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines) {
  std::vector<std::string> stripped;
  for (const std::string& line : lines) stripped.push_back(WithoutTime(line));
  return stripped;
}

std::vector<Json::Value> ViewsOf(const std::string& out) {
  std::vector<Json::Value> views;
  for (const Json::Value& line : ParseJsonLines(out)) {
    // isObject comes first because JsonCpp rejects a member lookup on a text value, which is what
    // an unparsable line becomes.
    if (line.isObject() && line.isMember("view")) views.push_back(line["view"]);
  }
  return views;
}

}  // namespace e2e

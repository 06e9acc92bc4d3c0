/*
 * Reads a JSON file of report settings per signal into a map, checking each name and value on the
 * way. A table ties each JSON field name to a member of the setting, and std::visit picks the
 * conversion that fits the member's type. The first problem ends the reading with one error text.
 * The caller's map is replaced only after the whole file has been accepted.
 */
#include "ao_settings_file.hpp"

#include <json/reader.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <variant>

#include "one_line.hpp"

namespace {

using Setting = QZNVDevice::BAOSetting;
using Member = std::variant<bool Setting::*, float Setting::*, std::uint32_t Setting::*>;

// The variant's alternative carries the field's type, so a new field of one of these three types
// needs only a new row in kFields.
struct Field {
  const char* name;
  Member member;
};

const Field kFields[] = {
    {"absEnabled", &Setting::absEnabled},         {"absDelta", &Setting::absDelta},
    {"pctEnabled", &Setting::pctEnabled},         {"pctDelta", &Setting::pctDelta},
    {"periodEnabled", &Setting::periodEnabled},   {"periodMinutes", &Setting::periodMinutes},
    {"lastReportTime", &Setting::lastReportTime}, {"lastReportValue", &Setting::lastReportValue},
};

const Field* FieldNamed(const std::string& name) {
  for (const Field& field : kFields) {
    if (name == field.name) return &field;
  }
  return nullptr;
}

// The JSON library ends its report with a line break.
std::string TrimmedLine(std::string text) {
  // OneLine runs first; the loop then strips the spaces left at the end.
  text = OneLine(std::move(text));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Sets one field from its JSON value; empty on success, else what is wrong.
struct Assign {
  Setting& setting;
  const Json::Value& value;

  std::string operator()(bool Setting::*member) const {
    if (!value.isBool()) return "true or false expected";
    setting.*member = value.asBool();
    return {};
  }
  std::string operator()(float Setting::*member) const {
    if (!value.isNumeric() || value.isBool()) return "a number expected";
    const double number = value.asDouble();
    // Checked as a double before the cast, because converting a value beyond the float range is
    // undefined. For example 1e39 is refused, as a float ends near 3.4e38.
    if (std::fabs(number) > std::numeric_limits<float>::max()) return "out of range of a float";
    setting.*member = static_cast<float>(number);
    return {};
  }
  std::string operator()(std::uint32_t Setting::*member) const {
    // Whole numbers written as 5.0 pass too; 5.5, -1 and 4294967296 do not.
    if (!value.isIntegral() || value.isBool() || !value.isUInt()) {
      return "seconds since the epoch expected, a whole number from 0 to 4294967295";
    }
    setting.*member = value.asUInt();
    return {};
  }
};

}  // namespace

bool ReadAoSettingsFile(const std::string& path, AoSettingMap& settings, std::string& error) {
  const std::string name = "report settings file " + path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  Json::CharReaderBuilder builder;
  // Without this the parser would accept a repeated key and keep just one of its values.
  builder["rejectDupKeys"] = true;
  Json::Value document;
  std::string problems;
  if (!Json::parseFromStream(builder, in, &document, &problems)) {
    error = name + " is not valid JSON: " + TrimmedLine(problems);
    return false;
  }
  if (!document.isObject()) {
    error = name + ": an object from signal id to report setting expected";
    return false;
  }
  // Filled on the side, so an error halfway through leaves settings as it was.
  AoSettingMap read;
  for (const std::string& signalId : document.getMemberNames()) {
    const Json::Value& entry = document[signalId];
    const std::string where = name + ": \"" + signalId + "\"";
    if (!entry.isObject()) {
      error = where + ": an object of report fields expected";
      return false;
    }
    Setting setting;
    for (const std::string& fieldName : entry.getMemberNames()) {
      const Field* field = FieldNamed(fieldName);
      if (field == nullptr) {
        error = where + ": unknown field \"" + fieldName + "\"";
        return false;
      }
      // Assign holds a reference to setting, so the visit writes straight into it; the returned
      // text is empty on success.
      const std::string problem = std::visit(Assign{setting, entry[fieldName]}, field->member);
      if (!problem.empty()) {
        error = where + ": " + fieldName + ": " + problem;
        return false;
      }
    }
    read[signalId] = setting;
  }
  settings = std::move(read);
  return true;
}

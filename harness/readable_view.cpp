/*
 * Writes a parsed data view back as JSON text that people can read and search. ReadableJson walks
 * the value recursively through AppendValue and appends to a single string. For each object member
 * the name decides, through IsSinglePrecisionMember, whether a real is printed as a float or as a
 * double. The names come from a set built once out of the plug-in's member tables, so a new table
 * has to be added there to be seen. ParseViewText is the way in from text to value.
 */
#include "readable_view.hpp"

#include <json/reader.h>

#include <cstdio>
#include <memory>
#include <set>

#include "json_text.hpp"
#include "view/view_walk.hpp"

// The plug-in's member tables and decoding rules.
using namespace view;

namespace {

using LabelSet = std::set<std::string, std::less<>>;

template <std::size_t N>
void AddSinglePrecision(LabelSet& found, const std::array<MemberRow, N>& rows) {
  for (const MemberRow& row : rows) {
    if (row.rule == Rule::kTenthsSingle) found.insert(row.label);
  }
}

// Paged tables keep the rule per row and the label per page: row i has the same rule on each page,
// but its own label there. One matching row therefore adds a label for every page.
template <std::size_t Pages, std::size_t Rows>
void AddSinglePrecision(LabelSet& found, const std::array<Page<Rows>, Pages>& pages,
                        const std::array<PageRow, Rows>& rows) {
  for (std::size_t i = 0; i < Rows; ++i) {
    if (rows[i].rule != Rule::kTenthsSingle) continue;
    for (const Page<Rows>& page : pages) found.insert(page.labels[i].text);
  }
}

const LabelSet& SinglePrecisionLabels() {
  // Built at the first call and kept; C++ makes the initialisation of a local static happen once,
  // even with several threads.
  static const LabelSet labels = [] {
    LabelSet found;
    AddSinglePrecision(found, kGeneralMembers);
    AddSinglePrecision(found, kSettingMembers);
    AddSinglePrecision(found, kUnitPages, kUnitRows);
    AddSinglePrecision(found, kMeterPages, kMeterRows);
    return found;
  }();
  return labels;
}

// A JSON string with only what JSON requires escaped.
void AppendString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void AppendValue(std::string& out, const Json::Value& value, bool singlePrecision) {
  switch (value.type()) {
    case Json::nullValue: out += "null"; return;
    case Json::booleanValue: out += value.asBool() ? "true" : "false"; return;
    case Json::intValue: out += std::to_string(value.asLargestInt()); return;
    case Json::uintValue: out += std::to_string(value.asLargestUInt()); return;
    case Json::realValue: {
      // A whole real keeps its point, so a reader sees the member's kind as
      // the plug-in made it: 28.0 stays a real, never the integer 28.
      const std::string number = singlePrecision ? JsonFloat(static_cast<float>(value.asDouble()))
                                                 : JsonDouble(value.asDouble());
      out += number;
      // An exponent already marks a real, and the n catches words such as nan or inf, which a
      // point would spoil.
      if (number.find_first_of(".en") == std::string::npos) out += ".0";
      return;
    }
    case Json::stringValue: AppendString(out, value.asString()); return;
    case Json::arrayValue: {
      out += '[';
      for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        if (i > 0) out += ',';
        // Precision follows a member's name, and array elements have none, so their reals print as
        // doubles.
        AppendValue(out, value[i], false);
      }
      out += ']';
      return;
    }
    case Json::objectValue: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        const std::string name = it.name();
        AppendString(out, name);
        out += ':';
        AppendValue(out, *it, IsSinglePrecisionMember(name));
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

bool IsSinglePrecisionMember(std::string_view label) {
  const auto& labels = SinglePrecisionLabels();
  return labels.find(label) != labels.end();
}

std::string ReadableJson(const Json::Value& view) {
  std::string out;
  AppendValue(out, view, false);
  return out;
}

bool ParseViewText(const std::string& text, Json::Value& view, std::string& problem) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &view, &errors)) {
    problem = "the data view is not valid JSON: " + errors;
    return false;
  }
  return true;
}

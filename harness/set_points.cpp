/*
 * Turns the text of a set-point command into a register write, and register words back into JSON
 * values. The settings table drives it all: a row's label finds the set-point, its rule picks the
 * text or number encoding, and its register becomes the address. Numbers are checked by decoding
 * the word again, so a value is refused rather than silently rounded.
 */
#include "set_points.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "json_text.hpp"
#include "readable_view.hpp"
#include "view/setting_members.hpp"

// The plug-in's member tables and decoding rules.
using namespace view;

namespace {

// Worked out at compile time from the whole table, so rows may stand in any order and a new row
// widens the span by itself. The table needs at least one row.
constexpr int kLowestSetPoint = [] {
  int lowest = kSettingMembers[0].reg;
  for (const MemberRow& row : kSettingMembers) lowest = std::min(lowest, row.reg);
  return lowest;
}();
constexpr int kHighestSetPoint = [] {
  int highest = kSettingMembers[0].reg;
  for (const MemberRow& row : kSettingMembers) highest = std::max(highest, row.reg);
  return highest;
}();

// The numbers a rule can show, in the view's units, and how finely.
std::optional<SetPointRange> RangeOf(Rule rule) {
  // The limits are those of a 16-bit word times the step: 65535 in tenths is 6553.5. A rule
  // without a numeric range gives nothing, which EncodeSetPoint relies on to refuse it.
  switch (rule) {
    case Rule::kCount: return SetPointRange{0, 65535, 1};
    case Rule::kSignedCount: return SetPointRange{-32768, 32767, 1};
    case Rule::kTenths: return SetPointRange{-3276.8, 3276.7, 0.1};
    case Rule::kTenthsSingle: return SetPointRange{0, 6553.5, 0.1};
    default: return std::nullopt;
  }
}

// What the view shows for a numeric set-point's word.
double Decode(Rule rule, std::uint16_t word) {
  return WordNumber(rule, word).value_or(Count(word));
}

std::string RangeText(const SetPointRange& range) {
  const bool tenths = range.step < 1;
  return JsonDouble(range.lowest) + " to " + JsonDouble(range.highest) +
         (tenths ? " in steps of 0.1" : ", whole numbers");
}

// Matches the whole text exactly. The choices gathered on the way serve only the error message
// when no row matches.
std::optional<std::uint16_t> EncodeText(const MemberRow& setPoint, std::string_view value,
                                        std::string& error) {
  std::string choices;
  for (std::size_t i = 0; i < setPoint.texts->count; ++i) {
    const TextRow& row = setPoint.texts->rows[i];
    if (value == row.text) return row.value;
    choices += (i == 0 ? "" : ", ") + std::string(row.text);
  }
  error = std::string(setPoint.label) + " takes " + choices + ", not '" + std::string(value) + "'";
  return std::nullopt;
}

std::optional<std::uint16_t> EncodeNumber(const MemberRow& setPoint, const SetPointRange& range,
                                          std::string_view value, std::string& error) {
  const std::string text(value);
  char* end = nullptr;
  const double number = text.empty() ? 0 : std::strtod(text.c_str(), &end);
  const std::string refused = std::string(setPoint.label) + " takes " + RangeText(range);
  // A partly read text such as 12x is refused by the end pointer. strtod also reads inf and nan in
  // full, and nan would pass both range comparisons below, so the finite check must come before
  // them.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(number)) {
    error = refused + ", not '" + text + "'";
    return std::nullopt;
  }
  // Must precede the cast to an integer, which is undefined for a double too large for the type.
  if (number < range.lowest || number > range.highest) {
    error = refused + "; " + text + " is out of range";
    return std::nullopt;
  }
  // Dividing by 0.1 can land just beside a whole number, so the result is rounded, not cut off.
  const double steps = std::nearbyint(number / range.step);
  const std::int32_t raw = static_cast<std::int32_t>(steps);
  // Going through a signed integer makes negative values wrap to the word that stands for them:
  // -1.5 in tenths is -15, stored as 65521.
  const auto word = static_cast<std::uint16_t>(raw);
  // The value must be what the board will show for the word written.
  if (std::fabs(Decode(setPoint.rule, word) - number) > range.step * 1e-6) {
    // In tenths, 26.55 becomes 265 or 266, which decodes to 26.5 or 26.6. That is 0.05 away, while
    // the tolerance of a millionth of a step only absorbs floating-point error.
    error = refused + "; " + text + " has more decimals than the register keeps";
    return std::nullopt;
  }
  return word;
}

}  // namespace

std::optional<SetPointRange> SetPointRangeOf(const MemberRow& setPoint) {
  return RangeOf(setPoint.rule);
}

int FirstSetPointRegister() {
  return kLowestSetPoint;
}

int LastSetPointRegister() {
  return kHighestSetPoint;
}

// Tells only whether the register lies within the span, ends included; SetPointAt tells whether a
// row really uses it.
bool InSetPointRange(int reg) {
  return reg >= kLowestSetPoint && reg <= kHighestSetPoint;
}

// The pointer leads into the static table, so callers may keep it and must not free it.
const MemberRow* FindSetPoint(std::string_view label) {
  for (const MemberRow& row : kSettingMembers) {
    if (label == row.label) return &row;
  }
  return nullptr;
}

const MemberRow* SetPointAt(int reg) {
  for (const MemberRow& row : kSettingMembers) {
    if (row.reg == reg) return &row;
  }
  return nullptr;
}

// A register without a row counts as unsigned.
bool IsSignedRegister(int reg) {
  const MemberRow* row = SetPointAt(reg);
  return row != nullptr && (row->rule == Rule::kTenths || row->rule == Rule::kSignedCount);
}

std::optional<std::uint16_t> EncodeSetPoint(const MemberRow& setPoint, std::string_view value,
                                            std::string& error) {
  // Text set-points go first because RangeOf has no range for them and they would be refused
  // below.
  if (setPoint.rule == Rule::kText) return EncodeText(setPoint, value, error);
  const std::optional<SetPointRange> range = RangeOf(setPoint.rule);
  if (!range) {
    error = std::string(setPoint.label) + " is not a set-point";
    return std::nullopt;
  }
  return EncodeNumber(setPoint, *range, value, error);
}

std::string SetPointValueJson(const MemberRow& setPoint, std::uint16_t word) {
  if (setPoint.rule == Rule::kText) return JsonString(LookUpText(*setPoint.texts, word));
  return ReadableJson(Json::Value(Decode(setPoint.rule, word)));
}

std::optional<SetPointCommand> ParseSetPoint(const std::string& text, std::string& error) {
  // The first equals sign splits the text, so any later one belongs to the value.
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    error = "--set: expected LABEL=VALUE, got '" + text + "'";
    return std::nullopt;
  }
  // DATA_ID: in front names the board of a site; no label holds a colon.
  std::optional<std::uint32_t> dataId;
  std::size_t labelStart = 0;
  // Searched only before the equals sign, so a colon in the value is not taken for a board prefix.
  const std::size_t colon = text.substr(0, equals).find(':');
  if (colon != std::string::npos) {
    const std::string idText = text.substr(0, colon);
    char* end = nullptr;
    const unsigned long id = std::strtoul(idText.c_str(), &end, 10);
    // strtoul accepts a minus sign and wraps the number, hence the separate test. The upper limit
    // matters where unsigned long is wider than 32 bits and the cast below would drop the high
    // part.
    if (idText.empty() || *end != '\0' || idText[0] == '-' || id > 0xFFFFFFFFUL) {
      error = "--set " + text + ": data id '" + idText + "' is not a number";
      return std::nullopt;
    }
    dataId = static_cast<std::uint32_t>(id);
    labelStart = colon + 1;
  }
  const std::string label = text.substr(labelStart, equals - labelStart);
  const MemberRow* setPoint = FindSetPoint(label);
  if (setPoint == nullptr) {
    error = "--set " + text + ": '" + label + "' is not a set-point of the data view";
    return std::nullopt;
  }
  std::string problem;
  const std::optional<std::uint16_t> word =
      EncodeSetPoint(*setPoint, std::string_view(text).substr(equals + 1), problem);
  if (!word) {
    error = "--set " + text + ": " + problem;
    return std::nullopt;
  }
  // For a set-point in tenths, 101:LABEL=26.5 ends up as data id 101 and the single value 265.
  SetPointCommand command;
  command.setPoint = setPoint;
  command.write.kind = RegisterWrite::Kind::Single;
  command.write.dataId = dataId;
  command.write.address = static_cast<std::uint16_t>(setPoint->reg);
  command.write.values = {*word};
  command.write.setPoint = setPoint;
  return command;
}

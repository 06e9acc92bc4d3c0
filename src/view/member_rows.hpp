#pragma once
#include <array>
#include <cstddef>
#include <stdexcept>

#include "acquisition/block_plan.hpp"
#include "alarm/alarm_rules.hpp"
#include "view/decoding_rules.hpp"

namespace view {

// A run of rows of kAlarmRules.
struct AlarmSpan {
  std::size_t first = 0;
  std::size_t count = 0;
};

// The alarm rows whose register lies in [firstReg, lastReg]; they must be
// neighbours in the rule table, since the view writes them as one run.
constexpr AlarmSpan AlarmRowsIn(int firstReg, int lastReg) {
  AlarmSpan span;
  for (std::size_t i = 0; i < kAlarmRules.size(); ++i) {
    if (kAlarmRules[i].reg < firstReg || kAlarmRules[i].reg > lastReg) continue;
    if (span.count == 0) span.first = i;
    if (span.first + span.count != i) throw std::logic_error("alarm rows of a register apart");
    ++span.count;
  }
  return span;
}

// One top-level member under its own label, or the alarm flags of a register.
struct MemberRow {
  constexpr MemberRow(const char* label, int reg, Rule rule, const TextTable* texts = nullptr)
      : label(label),
        reg(reg),
        offset(acquisition::RegisterOffset(reg)),
        rule(rule),
        texts(texts),
        alarms(rule == Rule::kAlarmFlags ? AlarmRowsIn(reg, reg) : AlarmSpan{}) {}

  const char* label;
  int reg;
  int offset;  // record offset of reg
  Rule rule;
  const TextTable* texts;  // kText only
  AlarmSpan alarms;        // kAlarmFlags only
};

constexpr MemberRow AlarmFlagsOf(int reg) {
  return MemberRow(nullptr, reg, Rule::kAlarmFlags);
}

// Rows whose words are all polled, with what their rule needs. A text table
// or label is checked through its pointer: a missing one fails to compile.
template <std::size_t N>
constexpr bool MembersArePolled(const std::array<MemberRow, N>& rows) {
  for (const MemberRow& row : rows) {
    if (row.offset < 0) return false;
    for (int word = 1; word < WordsOf(row.rule); ++word) {
      if (acquisition::RegisterOffset(row.reg + word) != row.offset + 2 * word) return false;
    }
    if (row.rule == Rule::kText && row.texts->count == 0) return false;
    if (row.rule == Rule::kAlarmFlags && row.alarms.count == 0) return false;
    if (row.rule != Rule::kAlarmFlags && row.label[0] == '\0') return false;
  }
  return true;
}

// Top-level members a table writes.
template <class Row, std::size_t N>
constexpr std::size_t MemberCount(const std::array<Row, N>& rows) {
  std::size_t count = 0;
  for (const Row& row : rows) count += row.rule == Rule::kAlarmFlags ? row.alarms.count : 1;
  return count;
}

template <class Row, std::size_t N>
constexpr std::size_t AlarmFlagCount(const std::array<Row, N>& rows) {
  std::size_t count = 0;
  for (const Row& row : rows) count += row.rule == Rule::kAlarmFlags ? row.alarms.count : 0;
  return count;
}

}  // namespace view

#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace view {

// How a data-view member is made from the board's register words.
enum class Rule : std::uint8_t {
  kText,                  // the whole register looked up in a text table
  kCount,                 // unsigned 16-bit
  kSignedCount,           // signed 16-bit
  kTenths,                // signed 16-bit, scaled by 1/10 in double
  kTenthsSingle,          // unsigned 16-bit, scaled by 1/10 in float
  kSwitch,                // one bit: "未动作" or "动作"
  kSignedHundredthsPair,  // register n the signed high half, n + 1 the low half, 1/100
  kAlarmFlags,            // the register's alarm bits, as text and in "AlertArray"
};

struct TextRow {
  std::uint16_t value;
  const char* text;
};

struct TextTable {
  const TextRow* rows;
  std::size_t count;
};

template <std::size_t N>
constexpr TextTable MakeTextTable(const TextRow (&rows)[N]) {
  return {rows, N};
}

// What the board's values outside a text table show as.
inline constexpr const char* kInvalidText = "无效值";

constexpr const char* LookUpText(const TextTable& table, std::uint16_t value) {
  for (std::size_t i = 0; i < table.count; ++i) {
    if (table.rows[i].value == value) return table.rows[i].text;
  }
  return kInvalidText;
}

constexpr bool BitOf(std::uint16_t word, int bit) {
  return ((word >> bit) & 1U) != 0;
}
constexpr const char* SwitchText(bool operated) {
  return operated ? "动作" : "未动作";
}
constexpr const char* AlarmText(bool present) {
  return present ? "告警" : "正常";
}

constexpr double Count(std::uint16_t word) {
  return word;
}
constexpr double SignedCount(std::uint16_t word) {
  return static_cast<std::int16_t>(word);
}
constexpr double Tenths(std::uint16_t word) {
  return static_cast<double>(static_cast<std::int16_t>(word)) / 10.0;
}
// The board's two measured humidities come out of single precision
// arithmetic; other tenths do not, and their doubles differ.
constexpr double TenthsSingle(std::uint16_t word) {
  return static_cast<double>(static_cast<float>(word) / 10.0F);
}
constexpr double SignedHundredths(std::uint16_t high, std::uint16_t low) {
  return static_cast<double>(static_cast<std::int16_t>(high) * std::int64_t{65536} + low) / 100.0;
}

// Register words a rule reads: a pair its register and the next.
constexpr int WordsOf(Rule rule) {
  return rule == Rule::kSignedHundredthsPair ? 2 : 1;
}

// The number a rule that reads one whole register makes of its word;
// nothing for the rules that make texts or read a pair.
constexpr std::optional<double> WordNumber(Rule rule, std::uint16_t word) {
  switch (rule) {
    case Rule::kCount: return Count(word);
    case Rule::kSignedCount: return SignedCount(word);
    case Rule::kTenths: return Tenths(word);
    case Rule::kTenthsSingle: return TenthsSingle(word);
    case Rule::kText:
    case Rule::kSwitch:
    case Rule::kSignedHundredthsPair:
    case Rule::kAlarmFlags: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace view

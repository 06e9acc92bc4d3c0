#include "alarm/utf8_text.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// The well-formed byte sequences of UTF-8 by their first byte: the range
// the second byte must lie in and the length of the sequence. Every byte
// after the second lies in 80 to BF.
struct SequenceRow {
  std::uint8_t firstLow, firstHigh;
  std::uint8_t secondLow, secondHigh;
  std::size_t length;
};

constexpr std::array<SequenceRow, 9> kSequences{{
    {0x00, 0x7F, 0x00, 0x00, 1},
    {0xC2, 0xDF, 0x80, 0xBF, 2},
    {0xE0, 0xE0, 0xA0, 0xBF, 3},  // no overlong three-byte forms
    {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3},  // no surrogates
    {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4},  // no overlong four-byte forms
    {0xF1, 0xF3, 0x80, 0xBF, 4},
    {0xF4, 0xF4, 0x80, 0x8F, 4},  // nothing above U+10FFFF
}};

constexpr std::uint8_t kContinuationLow = 0x80;
constexpr std::uint8_t kContinuationHigh = 0xBF;

bool InRange(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
  return byte >= low && byte <= high;
}

const SequenceRow* RowFor(std::uint8_t first) {
  for (const SequenceRow& row : kSequences) {
    if (InRange(first, row.firstLow, row.firstHigh)) return &row;
  }
  return nullptr;
}

}  // namespace

bool IsWellFormedUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const SequenceRow* row = RowFor(byte(0));
    if (row == nullptr || text.size() - at < row->length) return false;
    if (row->length > 1 && !InRange(byte(1), row->secondLow, row->secondHigh)) return false;
    for (std::size_t i = 2; i < row->length; ++i) {
      if (!InRange(byte(i), kContinuationLow, kContinuationHigh)) return false;
    }
    at += row->length;
  }
  return true;
}

#include "alarm/utf8_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Text, WellFormedSequencesOnly) {
  const struct {
    std::string text;
    bool wellFormed;
  } cases[] = {
      {"", true},
      {"PM2.5", true},
      {"电表3有功功率", true},
      {std::string("a\0b", 3), true},
      {"\xC2\x80", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
      {"\xE6\xDC\x89", false},     // second byte no continuation
      {"\xE6\x9C", false},         // cut short
      {"\x80", false},             // stray continuation
      {"\xFF", false},
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xF0\x80\x80\xAF", false},  // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xB5\xE7\xB1\xED", false},  // 电表 in GBK
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWellFormedUtf8(c.text), c.wellFormed) << testing::PrintToString(c.text);
  }
}

}  // namespace

#include "alarm/format_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(FormatNumber, NineSignificantDigitsOfTheSinglePrecisionValue) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {25.5f, "25.5"},
      {30.0f, "30"},
      {26.7f, "26.7000008"},
      {0.1f, "0.100000001"},
      {123456789.0f, "123456792"},
      // Exactly halfway between two 9-digit texts: to the even digit.
      {1048576.125f, "1048576.12"},
      {1048576.375f, "1048576.38"},
      {30.1f, "30.1000004"},
      {-0.1f, "-0.100000001"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1e-7f, "1.00000001e-07"},
      {3.4028235e38f, "3.40282347e+38"},
      // The smallest subnormal, the smallest normal value, and both sides
      // of the switches between fixed and scientific notation.
      {1.4e-45f, "1.40129846e-45"},
      {1.17549435e-38f, "1.17549435e-38"},
      {1e-4f, "9.99999975e-05"},
      {0.001f, "0.00100000005"},
      {1e8f, "100000000"},
      {1e9f, "1e+09"},
      {nan, "nan"},
      {-nan, "-nan"},
      {inf, "inf"},
      {-inf, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.text;
}

// Texts are kept per value once made; a value formatted again, after many
// others have taken the places, still gets its own text, the one printf's
// "%.9g" gives.
TEST(FormatNumber, AValueFormattedAgainAfterOthersKeepsItsText) {
  std::vector<float> values;
  for (int i = -300; i <= 300; ++i) values.push_back(static_cast<float>(i) / 10.0f);
  for (int e = -45; e <= 38; ++e) values.push_back(std::pow(10.0f, static_cast<float>(e)) * 1.7f);
  std::vector<std::string> first;
  for (float v : values) first.push_back(formatNumber(v));
  for (std::size_t i = values.size(); i-- > 0;) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(values[i]));
    EXPECT_EQ(formatNumber(values[i]), text);
    EXPECT_EQ(first[i], text);
  }
}

// The digits are worked out in integers, not by the C++ library: across the
// whole range, subnormals included, they match the C library's "%.9g".
TEST(FormatNumber, MatchesPrintfAcrossTheFloatRange) {
  constexpr std::uint32_t kStride = 65521;  // prime: every exponent, varied digits
  int mismatches = 0;
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += kStride) {
    const std::uint32_t pattern = static_cast<std::uint32_t>(bits);
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    if (std::isnan(value)) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    if (formatNumber(value) != text && ++mismatches <= 5) {
      ADD_FAILURE() << std::hex << pattern << ": " << formatNumber(value) << " vs " << text;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(FormatNumber, NanTextFollowsTheSignBitOnly) {
  EXPECT_EQ(formatNumber(std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f)), "-nan");
  EXPECT_EQ(formatNumber(std::numeric_limits<float>::signaling_NaN()), "nan");
}

}  // namespace

#include "alarm/format_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

TEST(FormatNumber, NanTextFollowsTheSignBitOnly) {
  EXPECT_EQ(formatNumber(std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f)), "-nan");
  EXPECT_EQ(formatNumber(std::numeric_limits<float>::signaling_NaN()), "nan");
}

}  // namespace

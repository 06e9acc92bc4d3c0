#include "alarm/format_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

TEST(FormatNumber, NanTextFollowsTheSignBitOnly) {
  EXPECT_EQ(formatNumber(std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f)), "-nan");
  EXPECT_EQ(formatNumber(std::numeric_limits<float>::signaling_NaN()), "nan");
}

}  // namespace

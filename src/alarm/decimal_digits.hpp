#pragma once
#include <cstddef>
#include <cstdint>

namespace number_text {

constexpr int kSignificantDigits = 9;

// A positive value rounded to nine significant decimal digits: the value is
// digit[0].digit[1]...digit[8] times ten to the exponent.
struct Digits {
  char digit[kSignificantDigits];
  int exponent;
};

// The nine digits of a finite, non-zero single-precision value given by its
// bits (the sign bit is ignored), rounded as printf rounds: from the exact
// binary value, halfway cases to the even digit. Worked out in integers, so
// every architecture and C++ library gives the same digits.
Digits NineDigitsOf(std::uint32_t bits);

// "-1.17549435e-38" is the longest text of a finite float; room to spare.
constexpr std::size_t kLongestText = 24;

// Writes the text printf's "%.9g" makes of a finite, non-zero float given by
// its bits (sign included) and returns its length; no terminating zero.
// Apart from the callers' fast paths, so that those stay small.
std::size_t WriteGeneral(std::uint32_t bits, char* text);

}  // namespace number_text

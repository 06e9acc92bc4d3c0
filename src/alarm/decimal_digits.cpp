#include "alarm/decimal_digits.hpp"

#include <cstddef>

namespace number_text {
namespace {

constexpr std::uint32_t kLimbBase = 1000000000;  // nine decimal digits a limb
constexpr int kLimbDigits = 9;
// The largest exact value is below 2^24 x 5^149 < 10^112: thirteen limbs.
constexpr int kMaxLimbs = 13;
// The greatest powers of five and of two that fit one 32-bit factor.
constexpr std::uint32_t kFivePow13 = 1220703125;
constexpr int kFiveStep = 13;
constexpr std::uint32_t kTwoPow31 = 2147483648U;
constexpr int kTwoStep = 31;

// A float's value written out exactly as a decimal integer: a float is
// m x 2^e, which is the integer m x 2^e when e >= 0, and the integer
// m x 5^-e times 10^e when e < 0.
class ExactDecimal {
 public:
  // m has at most 24 bits, so it fits one limb.
  explicit ExactDecimal(std::uint32_t m) : limb_{m}, size_(1) {}

  void MultiplyByPower(std::uint32_t stepFactor, int step, std::uint32_t base, int exponent) {
    for (; exponent >= step; exponent -= step) MultiplyBy(stepFactor);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent) rest *= base;
    if (rest != 1) MultiplyBy(rest);
  }

  // The decimal digits from the most significant on, at most `capacity` of
  // them; `sticky` tells whether any digit left out is not zero. Returns the
  // number of digits the whole integer has.
  int LeadingDigits(char* out, int capacity, bool& sticky) const {
    char top[kLimbDigits];
    int topDigits = 0;
    for (std::uint32_t v = limb_[size_ - 1]; v != 0; v /= 10)
      top[topDigits++] = static_cast<char>('0' + v % 10);
    int written = 0;
    sticky = false;
    for (int i = topDigits; i-- > 0;) Put(top[i], out, capacity, written, sticky);
    for (int l = size_ - 2; l >= 0; --l) {
      if (written >= capacity) {
        sticky = sticky || limb_[l] != 0;
        continue;
      }
      char nine[kLimbDigits];
      std::uint32_t v = limb_[l];
      for (int i = kLimbDigits; i-- > 0; v /= 10) nine[i] = static_cast<char>('0' + v % 10);
      for (char c : nine) Put(c, out, capacity, written, sticky);
    }
    return topDigits + kLimbDigits * (size_ - 1);
  }

 private:
  static void Put(char c, char* out, int capacity, int& written, bool& sticky) {
    if (written < capacity) {
      out[written++] = c;
    } else if (c != '0') {
      sticky = true;
    }
  }

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{limb_[i]} * factor + carry;
      limb_[i] = static_cast<std::uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    for (; carry != 0; carry /= kLimbBase)
      limb_[size_++] = static_cast<std::uint32_t>(carry % kLimbBase);
  }

  std::uint32_t limb_[kMaxLimbs];
  int size_;
};

char* PutExponent(char* out, int exponent) {
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude >= 10) {
    *out++ = static_cast<char>('0' + magnitude / 10);
  } else {
    *out++ = '0';
  }
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

// The text printf's "%.9g" makes of the rounded digits: fixed notation for
// exponents from -5 to 8, scientific otherwise, trailing zeros dropped.
std::size_t PutGeneral(const Digits& d, bool negative, char* text) {
  char* out = text;
  if (negative) *out++ = '-';
  int count = kSignificantDigits;
  while (count > 1 && d.digit[count - 1] == '0') --count;
  if (d.exponent < -4 || d.exponent >= kSignificantDigits) {
    *out++ = d.digit[0];
    if (count > 1) {
      *out++ = '.';
      for (int i = 1; i < count; ++i) *out++ = d.digit[i];
    }
    out = PutExponent(out, d.exponent);
  } else if (d.exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int i = -1; i > d.exponent; --i) *out++ = '0';
    for (int i = 0; i < count; ++i) *out++ = d.digit[i];
  } else {
    for (int i = 0; i <= d.exponent; ++i) *out++ = d.digit[i];
    if (count > d.exponent + 1) {
      *out++ = '.';
      for (int i = d.exponent + 1; i < count; ++i) *out++ = d.digit[i];
    }
  }
  return static_cast<std::size_t>(out - text);
}

}  // namespace

Digits NineDigitsOf(std::uint32_t bits) {
  constexpr int kFractionBits = 23;
  constexpr int kExponentBias = 127 + kFractionBits;
  const std::uint32_t biased = (bits >> kFractionBits) & 0xFFU;
  std::uint32_t m = bits & ((1U << kFractionBits) - 1);
  int e = 1 - kExponentBias;  // subnormal: no hidden bit
  if (biased != 0) {
    m |= 1U << kFractionBits;
    e = static_cast<int>(biased) - kExponentBias;
  }
  for (; (m & 1U) == 0; m >>= 1) ++e;

  ExactDecimal exact(m);
  int shift = 0;  // the value is the integer times 10^shift
  if (e >= 0) {
    exact.MultiplyByPower(kTwoPow31, kTwoStep, 2, e);
  } else {
    exact.MultiplyByPower(kFivePow13, kFiveStep, 5, -e);
    shift = e;
  }

  // One digit more than kept decides the rounding, with the sticky rest for
  // the halfway case.
  char lead[kSignificantDigits + 1];
  bool sticky = false;
  const int total = exact.LeadingDigits(lead, kSignificantDigits + 1, sticky);
  for (int i = total; i < kSignificantDigits + 1; ++i) lead[i] = '0';

  Digits d{};
  for (int i = 0; i < kSignificantDigits; ++i) d.digit[i] = lead[i];
  d.exponent = total - 1 + shift;
  const char next = lead[kSignificantDigits];
  const bool lastOdd = ((d.digit[kSignificantDigits - 1] - '0') & 1) != 0;
  if (next > '5' || (next == '5' && (sticky || lastOdd))) {
    int i = kSignificantDigits - 1;
    for (; i >= 0 && d.digit[i] == '9'; --i) d.digit[i] = '0';
    if (i < 0) {
      d.digit[0] = '1';
      ++d.exponent;
    } else {
      ++d.digit[i];
    }
  }
  return d;
}

std::size_t WriteGeneral(std::uint32_t bits, char* text) {
  return PutGeneral(NineDigitsOf(bits), (bits >> 31) != 0, text);
}

}  // namespace number_text

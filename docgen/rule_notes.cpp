/*
 * Describes each decoding rule for the register map by pairing fixed wording with figures measured
 * from the decoding functions. NoteOf picks the wording; for a numeric rule, WordNumbers or
 * PairNumbers decodes the edge words, and NumberNote turns the results into sign, scale and range.
 * Rules that show texts go through TextNote and carry no figures. A change to a decoding thus
 * reaches the figures by itself, but not the sentences.
 */
#include "rule_notes.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "markdown.hpp"

using view::Rule;

namespace {

// The words at the edges of a 16-bit register.
constexpr std::uint16_t kAllOnes = 0xFFFF;
constexpr std::uint16_t kSignedLowest = 0x8000;
constexpr std::uint16_t kSignedHighest = 0x7FFF;

// What the decoding shows at the edges of its range. The value one gives the scale, so it must not
// be zero.
struct Numbers {
  bool isSigned;
  double lowest;
  double highest;
  double one;  // what the lowest word above zero shows
};

// A one-word rule, from its decoding: signed if all ones shows below zero.
Numbers WordNumbers(Rule rule) {
  auto shown = [rule](std::uint16_t word) { return view::WordNumber(rule, word).value(); };
  // All ones is -1 in two's complement and 65535 unsigned. Scaling keeps the sign, so tenths show
  // -0.1 and still count as signed.
  const bool isSigned = shown(kAllOnes) < 0;
  return {isSigned, shown(isSigned ? kSignedLowest : 0),
          shown(isSigned ? kSignedHighest : kAllOnes), shown(1)};
}

// The pair: the high word signed, the low word unsigned.
Numbers PairNumbers() {
  // The high half comes first in these calls. The edges are 0x80000000 and 0x7FFFFFFF, shown as
  // -21474836.48 and 21474836.47, and the low word 1 alone shows 0.01.
  return {view::SignedHundredths(kAllOnes, kAllOnes) < 0, view::SignedHundredths(kSignedLowest, 0),
          view::SignedHundredths(kSignedHighest, kAllOnes), view::SignedHundredths(0, 1)};
}

RuleNote NumberNote(std::string name, std::string how, const Numbers& numbers, int words) {
  const int bits = 16 * words;
  // Rounding is needed because 0.1 is not exact in binary: the single-precision 0.1 is slightly
  // too large, its inverse falls just below 10, and cutting it off would give 9.
  const int divisor = static_cast<int>(std::lround(1.0 / numbers.one));
  RuleNote note;
  note.name = std::move(name);
  note.how = std::move(how);
  note.words = std::to_string(words);
  note.sign = (numbers.isSigned ? "signed " : "unsigned ") + std::to_string(bits) + "-bit";
  note.scale = divisor == 1 ? "1" : "÷ " + std::to_string(divisor);
  note.numbers = NumberText(numbers.lowest) + " to " + NumberText(numbers.highest);
  note.isSigned = numbers.isSigned;
  note.divisor = divisor;
  return note;
}

// The empty divisor marks a rule without arithmetic; code that converts values must test for such
// rules before reading it.
RuleNote TextNote(std::string name, std::string how, std::string words) {
  return {std::move(name), std::move(how), std::move(words), "—", "—", "—", false, std::nullopt};
}

}  // namespace

RuleNote NoteOf(Rule rule) {
  switch (rule) {
    case Rule::kCount: return NumberNote("count", "the register as a number", WordNumbers(rule), 1);
    case Rule::kSignedCount:
      return NumberNote("signed count", "the register in two's complement", WordNumbers(rule), 1);
    case Rule::kTenths:
      return NumberNote("tenths", "the register in two's complement, divided in double arithmetic",
                        WordNumbers(rule), 1);
    case Rule::kTenthsSingle:
      return NumberNote("tenths, single precision",
                        "the register divided in 32-bit float arithmetic, then widened to a double "
                        "(653 shows as " +
                            NumberText(view::TenthsSingle(653)) + ")",
                        WordNumbers(rule), 1);
    case Rule::kSignedHundredthsPair:
      return NumberNote("signed hundredths of a pair",
                        "the register the high half, the next one the low half of a 32-bit value "
                        "in two's complement, divided in double arithmetic",
                        PairNumbers(), 2);
    case Rule::kText:
      return TextNote("text table",
                      "the text of the row of the register's value; a value without a row shows "
                      "as " +
                          Code(view::kInvalidText),
                      "1");
    case Rule::kSwitch:
      return TextNote(
          "switch",
          Code(view::SwitchText(false)) + " for 0, " + Code(view::SwitchText(true)) + " for 1",
          "1 bit");
    case Rule::kAlarmFlags:
      return TextNote("alarm flag",
                      Code(view::AlarmText(false)) + " for 0, " + Code(view::AlarmText(true)) +
                          " for 1 (the alarm is present), and a bool under the same label in the "
                          "alarm object",
                      "1 bit");
  }
  // Reached when the value matches no case, so a new rule needs its own case above before a member
  // can use it.
  throw std::logic_error("a decoding rule without a note");
}

std::string NumberText(double value) {
  char text[32];
  // Without a format or precision, to_chars picks the shortest exact form, for which 32 characters
  // are enough. It writes no terminating zero, so the string is cut at result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

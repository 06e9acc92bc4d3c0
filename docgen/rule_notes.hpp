#pragma once
#include <optional>
#include <string>

#include "view/decoding_rules.hpp"

// How the register map describes a decoding rule. The names and sentences
// are the document's; signedness, scale and the span of numbers are worked
// out by running the plug-in's own decoding on the words at the edges, so
// they cannot drift from what the view shows.
struct RuleNote {
  std::string name;            // "tenths"
  std::string how;             // one sentence: what the view makes of the words
  std::string words;           // "1", "2", "1 bit"
  std::string sign;            // "signed 16-bit", or "—" for a text
  std::string scale;           // "1", "÷ 10", or "—" for a text
  std::string numbers;         // "-3276.8 to 3276.7", or "—" for a text
  bool isSigned = false;       // read in two's complement
  std::optional<int> divisor;  // numbers only
};

RuleNote NoteOf(view::Rule rule);

// The shortest decimal text that reads back as the same double.
std::string NumberText(double value);

/*
 * Checks when FailureHints gives the user advice about failing rounds, and which advice. A single
 * object is fed a sequence of round results, since each answer depends on the rounds before it.
 */
#include "failure_hints.hpp"

#include <gtest/gtest.h>

namespace {

using Kind = vhost::ExchangeResult::Kind;

// Only Ok counts as completed, and then the failure is left as RoundReport sets it up.
RoundReport Round(Kind kind) {
  RoundReport report;
  report.completed = kind == Kind::Ok;
  if (kind != Kind::Ok) report.failure = vhost::ExchangeResult::Failure(kind, "x");
  return report;
}

TEST(FailureHints, AHintAfterThreeFailuresOfAKindThenOnlyWhenTheKindChanges) {
  struct Step {
    Kind kind;
    const char* hint;  // a part of the hint due after this round; nullptr: none
  };
  // The completed round at step 2 discards two timeouts, so the first hint waits until step 5, the
  // third timeout in a row after it. Step 6 is a fourth and stays silent. A new kind also starts
  // from one: the crc failures begin at step 7 and bring their hint at step 9.
  const Step steps[] = {
      {Kind::Timeout, nullptr},
      {Kind::Timeout, nullptr},
      {Kind::Ok, nullptr},  // a completed round starts the count anew
      {Kind::Timeout, nullptr},
      {Kind::Timeout, nullptr},
      {Kind::Timeout,
       "3 rounds in a row failed (timeout): the board does not answer: check the "
       "wiring (A and B swapped"},
      {Kind::Timeout, nullptr},
      {Kind::Crc, nullptr},
      {Kind::Crc, nullptr},
      {Kind::Crc, "(crc): answers arrive spoilt: check the baud rate"},
      {Kind::Exception, nullptr},
      {Kind::Exception, nullptr},
      {Kind::Exception, "its firmware does not serve every register"},
      {Kind::Timeout, nullptr},
      {Kind::Timeout, nullptr},
      {Kind::Timeout, "(timeout)"},  // the kind changed since the last timeout hint
      {Kind::Connection, nullptr},
      {Kind::Connection, nullptr},
      {Kind::Connection, "the line cannot be used"},
  };
  FailureHints hints;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const std::optional<std::string> hint = hints.After(Round(steps[i].kind));
    if (steps[i].hint == nullptr) {
      // gtest builds this message only if the check fails, which means a hint is there, so an
      // empty optional is not dereferenced.
      EXPECT_FALSE(hint.has_value()) << "step " << i << ": " << *hint;
    } else {
      ASSERT_TRUE(hint.has_value()) << "step " << i;
      EXPECT_EQ(hint->rfind("hint: ", 0), 0u) << *hint;
      EXPECT_NE(hint->find(steps[i].hint), std::string::npos) << "step " << i << ": " << *hint;
    }
  }
}

}  // namespace

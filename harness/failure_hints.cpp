/*
 * Counts failed rounds of one kind in a row and gives that kind's hint from the third on. A
 * completed round or another kind restarts the count but leaves hinted_ alone: after a timeout
 * hint and a good round, three more timeouts stay silent until a different kind has been hinted.
 */
#include "failure_hints.hpp"

namespace {

using Kind = vhost::ExchangeResult::Kind;

constexpr int kRoundsBeforeAHint = 3;

struct Hint {
  Kind kind;
  const char* text;
};

constexpr Hint kHints[] = {
    {Kind::Timeout,
     "the board does not answer: check the wiring (A and B swapped, a loose or missing "
     "ground), the unit id (--unit), the baud rate (--baud) and the parity (--parity)"},
    {Kind::Crc,
     "answers arrive spoilt: check the baud rate (--baud) and the parity (--parity), or noise on "
     "the line (termination, cable run beside power lines)"},
    {Kind::Exception,
     "the board refuses a block: its firmware does not serve every register the plug-in reads "
     "(see the exception code and the block in the round's status line)"},
    {Kind::Connection,
     "the line cannot be used: check the device or address, that nothing else holds the port, "
     "and the gateway's power and network"},
};

const char* HintFor(Kind kind) {
  for (const Hint& hint : kHints) {
    if (hint.kind == kind) return hint.text;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> FailureHints::After(const RoundReport& report) {
  // A round that failed without a failed exchange counts as Other, which has no entry in kHints
  // and so gives no hint.
  const Kind kind =
      report.completed ? Kind::Ok : (report.failure.ok() ? Kind::Other : report.failure.kind);
  if (kind != runKind_) run_ = 0;
  runKind_ = kind;
  if (kind == Kind::Ok) return std::nullopt;
  if (++run_ < kRoundsBeforeAHint || hinted_ == kind) return std::nullopt;
  const char* text = HintFor(kind);
  if (text == nullptr) return std::nullopt;
  // Set only once a text was found, so a run of a kind without a hint does not make the previous
  // hint due again.
  hinted_ = kind;
  return "hint: " + std::to_string(run_) + " rounds in a row failed (" + vhost::KindName(kind) +
         "): " + text;
}

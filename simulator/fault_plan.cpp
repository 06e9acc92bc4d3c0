/*
 * Turns --fault texts into Fault values and decides, request by request, which fault a unit
 * suffers. A table of kinds drives parsing: it holds a kind's name, the range of its argument and
 * the lines it fits. ParseFault splits a text at its colons and passes the pieces to helpers that
 * fill one Fault and stop at the first error. FaultPlan then counts requests against those faults,
 * so its answer depends on the order of the faults and on the requests seen before.
 */
#include "fault_plan.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "board_defaults.hpp"

namespace {

// The line types a kind can be played on; FaultLineMismatch tests the two restricted values, so
// Both passes on either line.
enum class Lines { Both, RtuOnly, TcpOnly };

struct KindRow {
  const char* name;
  Fault::Kind kind;
  const char* argument;  // what =VALUE means; nullptr: the kind takes none
  int min;
  int max;
  Lines lines;
};

// Exception codes 1 to 11 are the ones a Modbus reply can carry.
constexpr KindRow kKinds[] = {
    {"silent", Fault::Kind::Silent, nullptr, 0, 0, Lines::Both},
    {"crc", Fault::Kind::Crc, nullptr, 0, 0, Lines::RtuOnly},
    {"exception", Fault::Kind::Exception, "exception code", 1, 11, Lines::Both},
    {"delay", Fault::Kind::Delay, "delay in ms", 1, 60000, Lines::Both},
    {"drop", Fault::Kind::Drop, nullptr, 0, 0, Lines::TcpOnly},
};

// The result of the search is dereferenced unchecked, so a new Fault::Kind must get a row in
// kKinds before it is used here.
const KindRow& RowOf(Fault::Kind kind) {
  return *std::find_if(std::begin(kKinds), std::end(kKinds),
                       [kind](const KindRow& row) { return row.kind == kind; });
}

// Accepts a text only when from_chars consumes it whole: "5x" leaves a rest, "+5" and " 5" do not
// start a number, and an overflow sets problem. Each of these gives nullopt, as does a value
// outside min to max.
std::optional<int> Number(const std::string& text, int min, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [at, problem] = std::from_chars(text.data(), end, value);
  if (text.empty() || problem != std::errc() || at != end || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

// For "exception=4", eq is 9, the name is "exception" and "4" is checked against 1 to 11. Without
// '=', eq is npos and the name is the whole text.
bool ParseKind(const std::string& text, Fault& fault, std::string& error) {
  const std::size_t eq = text.find('=');
  const std::string name = text.substr(0, eq);
  const auto* row = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&name](const KindRow& r) { return name == r.name; });
  if (row == std::end(kKinds)) {
    error = "unknown kind '" + name + "' (silent, crc, exception=CODE, delay=MS, drop)";
    return false;
  }
  fault.kind = row->kind;
  if (row->argument == nullptr) {
    if (eq == std::string::npos) return true;
    error = name + " takes no value";
    return false;
  }
  // A missing '=' and an unusable value both end as nullopt, so one message covers the two.
  const std::optional<int> value =
      eq == std::string::npos ? std::nullopt : Number(text.substr(eq + 1), row->min, row->max);
  if (!value) {
    error = name + " needs =VALUE, the " + row->argument + " from " + std::to_string(row->min) +
            " to " + std::to_string(row->max);
    return false;
  }
  fault.argument = *value;
  return true;
}

bool ParseBlock(const std::string& text, Fault& fault, std::string& error) {
  // Leaves fault.block unset, which FaultPlan::Next reads as matching whatever register a request
  // starts at.
  if (text == "any") return true;
  fault.block = Number(text, 0, kBoardRegisters - 1);
  if (fault.block) return true;
  error = "block '" + text + "' is not a register from 0 to " +
          std::to_string(kBoardRegisters - 1) + " or any";
  return false;
}

// "3" gives 1 to 3, "2-4" gives 2 to 4 and "2-" gives 2 to INT_MAX. "-3" is refused because its
// first half is empty.
bool ParseWhich(const std::string& text, Fault& fault, std::string& error) {
  const std::size_t dash = text.find('-');
  std::optional<int> first;
  std::optional<int> last;
  if (dash == std::string::npos) {
    first = 1;
    last = Number(text, 1, INT_MAX);
  } else {
    first = Number(text.substr(0, dash), 1, INT_MAX);
    last = dash + 1 == text.size() ? INT_MAX : Number(text.substr(dash + 1), 1, INT_MAX);
  }
  if (!first || !last || *last < *first) {
    error = "'" + text + "' is not N, A-B or A- (counted from 1)";
    return false;
  }
  fault.first = *first;
  fault.last = *last;
  return true;
}

}  // namespace

// For "exception=4:39:2-3" the colons are at 11 and 14, so the pieces are "exception=4", "39" and
// "2-3".
std::optional<Fault> ParseFault(const std::string& text, std::string& error) {
  const std::size_t blockAt = text.find(':');
  const std::size_t whichAt = blockAt == std::string::npos ? blockAt : text.find(':', blockAt + 1);
  Fault fault;
  // From here on a false ok skips the remaining parsers, so error keeps the message of the first
  // failure until the prefix is added.
  bool ok = blockAt != std::string::npos;
  if (!ok) error = "expected KIND:BLOCK[:WHICH]";
  ok = ok && ParseKind(text.substr(0, blockAt), fault, error);
  // Without a second colon whichAt is npos and the computed count is huge; substr cuts it at the
  // end of the text.
  ok = ok && ParseBlock(text.substr(blockAt + 1, whichAt - blockAt - 1), fault, error);
  ok = ok && (whichAt == std::string::npos || ParseWhich(text.substr(whichAt + 1), fault, error));
  if (!ok) {
    error = "--fault " + text + ": " + error;
    return std::nullopt;
  }
  return fault;
}

std::string FaultLineMismatch(const Fault& fault, bool tcp) {
  const KindRow& row = RowOf(fault.kind);
  if (row.lines == Lines::RtuOnly && tcp) {
    return std::string("--fault ") + row.name + " needs an RTU line";
  }
  if (row.lines == Lines::TcpOnly && !tcp) {
    return std::string("--fault ") + row.name + " needs a TCP line";
  }
  return {};
}

std::string FaultAction(const Fault& fault) {
  switch (fault.kind) {
    case Fault::Kind::Silent: return "no answer";
    case Fault::Kind::Crc: return "answer with a spoilt CRC";
    case Fault::Kind::Exception: return "exception " + std::to_string(fault.argument);
    case Fault::Kind::Delay: return "answer " + std::to_string(fault.argument) + " ms late";
    case Fault::Kind::Drop: return "connection closed";
  }
  return "fault";
}

FaultPlan::FaultPlan(std::vector<Fault> faults) {
  for (Fault& fault : faults) entries_.push_back({std::move(fault), 0});
}

// The pointer returned points into entries_, so it must not outlive the plan.
const Fault* FaultPlan::Next(int firstRegister) {
  ++requests_;
  const Fault* acting = nullptr;
  for (Entry& entry : entries_) {
    if (entry.fault.block && *entry.fault.block != firstRegister) continue;
    // Counting goes on after a fault has been chosen. With silent:39:1 and delay=300:39:2, the
    // first request to 39 is silent but counts for both, so the delay acts on the second alone;
    // stopping early would let it act on the third too.
    ++entry.seen;
    const bool due = entry.seen >= entry.fault.first && entry.seen <= entry.fault.last;
    if (due && acting == nullptr) acting = &entry.fault;
  }
  return acting;
}

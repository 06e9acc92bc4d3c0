#pragma once
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Line faults the simulated board can play, to show how a master copes with
// a flaky RS-485 line or gateway. One fault, as given to --fault:
//
//   KIND:BLOCK[:WHICH]
//   KIND   silent | crc | exception=CODE | delay=MS | drop
//   BLOCK  first register of the request (39 names the block 39 to 42), or
//          "any" for every request
//   WHICH  N    the first N requests to BLOCK (default: every one)
//          A-B  the A-th to the B-th request to BLOCK, counted from 1
//          A-   the A-th request to BLOCK and every later one
//
// A poll round asks for each block once, so for a block WHICH counts rounds;
// for "any" it counts requests.
struct Fault {
  enum class Kind { Silent, Crc, Exception, Delay, Drop };
  Kind kind = Kind::Silent;
  int argument = 0;          // exception code, or delay in milliseconds
  std::optional<int> block;  // none: every request
  int first = 1;
  int last = INT_MAX;
};

std::optional<Fault> ParseFault(const std::string& text, std::string& error);

// Some faults only make sense on one kind of line: a CRC exists on RTU
// only, and only TCP has a connection to drop. Empty when the fault fits.
std::string FaultLineMismatch(const Fault& fault, bool tcp);

// "no answer", "exception 4", "answer 300 ms late"...
std::string FaultAction(const Fault& fault);

// The faults of one run, each with its count of the requests it has seen.
class FaultPlan {
 public:
  explicit FaultPlan(std::vector<Fault> faults);

  // Counts one request that reached the board; the fault it suffers, if
  // any. When several apply, the one given first acts.
  const Fault* Next(int firstRegister);
  // Requests counted so far, this one included.
  std::int64_t Requests() const { return requests_; }

 private:
  struct Entry {
    Fault fault;
    std::int64_t seen = 0;  // a board may serve for months
  };
  std::vector<Entry> entries_;
  std::int64_t requests_ = 0;
};

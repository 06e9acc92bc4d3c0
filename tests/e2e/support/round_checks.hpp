#pragma once
#include <cstdint>
#include <map>

#include "support/tools.hpp"

namespace e2e {

// One round of a trace read the 19 blocks in order, then handed over
// (SendSP) and stored (SaveDeviceHistory) the record that the board's
// registers make.
void ExpectRoundReadTheBoard(const std::vector<Json::Value>& round, std::uint32_t dataId,
                             const std::map<int, std::uint16_t>& registers);

// Every round in the trace read the 19 blocks in order, then handed over
// (SendSP) and stored (SaveDeviceHistory) the record that the board's
// registers make.
void ExpectRoundsReadTheBoard(const HarnessRun& run, std::size_t rounds, std::uint32_t dataId,
                              const std::map<int, std::uint16_t>& registers);

// Every round in the trace failed on its first read: no hand-over, no
// history, one "SPModbus get error" line per round.
void ExpectRoundsFailedOnFirstRead(const HarnessRun& run, std::size_t rounds);

}  // namespace e2e

/*
 * Checks a harness trace against the board's registers, round by round. Rounds cuts the trace up,
 * CallsNamed picks the calls of one kind, and the record bytes are compared with those
 * ExpectedRecordHex builds from the same registers. An ASSERT leaves just the function it stands
 * in, so one bad round does not stop the checks of the rounds after it.
 */
#include "support/round_checks.hpp"

#include <gtest/gtest.h>

namespace e2e {
namespace {

constexpr int kRecordSize = 243;
// The stamp follows 4 bytes of data id and the 116 registers of kRoundReads at 2 bytes each: 4 +
// 232 = 236. It fills the last 7 of the 243 bytes.
constexpr std::size_t kStampOffset = 236;

int HexByte(const std::string& hex, std::size_t offset) {
  // Two hex digits make a byte, so offset 236 reads the characters 472 and 473.
  return std::stoi(hex.substr(2 * offset, 2), nullptr, 16);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character on, so overlapping matches count too.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

void ExpectRoundReadTheBoard(const std::vector<Json::Value>& round, std::uint32_t dataId,
                             const std::map<int, std::uint16_t>& registers) {
  const auto reads = CallsNamed(round, "modbus_read_registers");
  // Equal sizes keep the index below within kRoundReads.
  ASSERT_EQ(reads.size(), kRoundReads.size());
  for (std::size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(reads[i]["args"][0].asInt(), kRoundReads[i].address) << "read " << i;
    EXPECT_EQ(reads[i]["args"][1].asInt(), kRoundReads[i].count) << "read " << i;
  }
  const auto handed = CallsNamed(round, "SendSP");
  ASSERT_EQ(handed.size(), 1u);
  const Json::Value& args = handed[0]["args"];
  EXPECT_EQ(args[0].asInt(), 5156);
  EXPECT_EQ(args[2].asInt(), kRecordSize);
  EXPECT_FALSE(args[3].asBool());
  const std::string record = args[1].asString();
  // The length must hold before the fixed offsets below are cut out of the text.
  ASSERT_EQ(record.size(), 2u * kRecordSize);
  // The stamp is left out here because it depends on the clock; the lines below only check that
  // its year and month are plausible.
  EXPECT_EQ(record.substr(0, 2 * kStampOffset), ExpectedRecordHex(dataId, registers));
  // Low byte first: e8 07 gives 0x07e8, which is 2024.
  const int year = HexByte(record, kStampOffset) | HexByte(record, kStampOffset + 1) << 8;
  EXPECT_GE(year, 2020);
  EXPECT_GE(HexByte(record, kStampOffset + 2), 1);
  EXPECT_LE(HexByte(record, kStampOffset + 2), 12);

  const auto stored = CallsNamed(round, "SaveDeviceHistory");
  ASSERT_EQ(stored.size(), 1u);
  // The stored record must equal the one handed over, stamp included.
  EXPECT_EQ(stored[0]["args"][0].asString(), record);
  EXPECT_EQ(stored[0]["args"][1].asInt(), kRecordSize);
}

void ExpectRoundsReadTheBoard(const HarnessRun& run, std::size_t rounds, std::uint32_t dataId,
                              const std::map<int, std::uint16_t>& registers) {
  const auto byRound = Rounds(run.trace);
  ASSERT_EQ(byRound.size(), rounds) << run.err;
  for (std::size_t r = 0; r < byRound.size(); ++r) {
    SCOPED_TRACE("round " + std::to_string(r + 1));
    ExpectRoundReadTheBoard(byRound[r], dataId, registers);
  }
}

void ExpectRoundsFailedOnFirstRead(const HarnessRun& run, std::size_t rounds) {
  const auto byRound = Rounds(run.trace);
  ASSERT_EQ(byRound.size(), rounds) << run.err;
  for (std::size_t r = 0; r < byRound.size(); ++r) {
    SCOPED_TRACE("round " + std::to_string(r + 1));
    const auto reads = CallsNamed(byRound[r], "modbus_read_registers");
    // A single read shows that the round gave up there instead of going on to the next block.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0]["args"][0].asInt(), 0);
    EXPECT_EQ(reads[0]["args"][1].asInt(), 2);
  }
  // These look at the whole trace, so calls before the first round count as well.
  EXPECT_TRUE(CallsNamed(run.trace, "SendSP").empty());
  EXPECT_TRUE(CallsNamed(run.trace, "SaveDeviceHistory").empty());
  EXPECT_EQ(Count(run.diag, "SPModbus get error\n"), rounds);
  EXPECT_NE(run.err.find("rounds: 0 completed, " + std::to_string(rounds) + " failed"),
            std::string::npos)
      << run.err;
}

}  // namespace e2e

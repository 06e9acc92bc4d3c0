/*
 * Polls a simulated board block by block and checks what each response does to the device.
 * RefreshStatus() asks for the first block and sets tab_ to 11; process_payload() then files each
 * response by tab_, moves tab_ on and asks for the next block, until tag 29 completes the round
 * and the record goes to the host. The log keeps host calls in order with their arguments, and
 * most checks read from it. Tags 206 and 210 take a separate path that judges write
 * acknowledgements.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/host_member.hpp"
#include "support/device_fixture.hpp"
#include "support/time_zone.hpp"

using test_support::ArgAs;
using test_support::DeviceFixture;
using test_support::StdoutCapture;

namespace {

class PollSequence : public DeviceFixture {};

// Every register the board serves holds a value derived from its address, so
// a misplaced block shows as a wrong word.
std::uint16_t Pattern(int reg) {
  // The highest register polled, 4619, gives 4619 * 7 + 4660 = 36993, so nothing wraps at 16 bits
  // and no two registers share a value. No result is zero, which sets a stored word apart from one
  // never filled.
  return static_cast<std::uint16_t>(reg * 7 + 0x1234);
}

TEST_F(PollSequence, RefreshStatusStartsAtTheFirstBlock) {
  EXPECT_EQ(device->RefreshStatus(), 1);
  EXPECT_EQ(device->tab_, 11);
  EXPECT_EQ(log.Names(), (std::vector<std::string>{"RefreshStatus", "modbus_read_registers"}));
  const vhost::HostCall& read = log.calls.back();
  EXPECT_EQ(ArgAs<std::int64_t>(read, 0), 0);
  EXPECT_EQ(ArgAs<std::int64_t>(read, 1), 2);
}

TEST_F(PollSequence, AFullRoundReadsEveryBlockInOrderAndHandsOverTheRecord) {
  for (const acquisition::BlockRow& row : acquisition::kBlockPlan) {
    for (int r = row.firstRegister; r < row.firstRegister + row.count; ++r)
      SetRegister(r, Pattern(r));
  }
  StdoutCapture out;
  ASSERT_TRUE(RunRound());
  EXPECT_EQ(out.Take(), "rvSize is 0\n");

  ASSERT_EQ(board.requests.size(), acquisition::kBlockPlan.size());
  for (std::size_t i = 0; i < acquisition::kBlockPlan.size(); ++i) {
    EXPECT_EQ(board.requests[i].address, acquisition::kBlockPlan[i].firstRegister) << "read " << i;
    EXPECT_EQ(board.requests[i].count, acquisition::kBlockPlan[i].count) << "read " << i;
  }
  for (const acquisition::BlockRow& row : acquisition::kBlockPlan) {
    for (int r = row.firstRegister; r < row.firstRegister + row.count; ++r) {
      EXPECT_EQ(RecordRegister(r), Pattern(r)) << "register " << r;
    }
  }
  // The tag stays at the last block after completion; only a new RefreshStatus() takes it back to
  // 11.
  EXPECT_EQ(device->tab_, 29);
  EXPECT_TRUE(device->dataValid_);

  const auto sent = log.Named("SendSP");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ArgAs<std::int64_t>(*sent[0], 0), 5156);
  const auto& bytes = ArgAs<vhost::Bytes>(*sent[0], 1).data;
  ASSERT_EQ(bytes.size(), 243u);
  // The stamp is part of these 243 bytes, so equality also shows it was filled in before the
  // record was sent.
  EXPECT_EQ(std::memcmp(bytes.data(), device->RecordBytes(), 243), 0);
  EXPECT_EQ(ArgAs<std::int64_t>(*sent[0], 2), 243);
  EXPECT_FALSE(ArgAs<bool>(*sent[0], 3));
  ASSERT_EQ(log.Named("SaveDeviceHistory").size(), 1u);
  EXPECT_EQ(ArgAs<vhost::Bytes>(*log.Named("SaveDeviceHistory")[0], 0).data, bytes);
}

TEST_F(PollSequence, RoundCompletionStampsTheRecordWithLocalTime) {
  test_support::VirtualClock::now = 1'715'072'585;  // 2024-05-07 09:03:05 UTC
  const test_support::ScopedTimeZone utc("UTC");
  ASSERT_TRUE(RunRound());
  test_support::ExpectStamp(device->data_.stamp, 2024, 5, 7, 9, 3, 5);
  EXPECT_EQ(LoadHostMember(device->roundTime_),
            boost::posix_time::ptime(boost::gregorian::date(2024, 5, 7),
                                     boost::posix_time::time_duration(9, 3, 5)));
}

TEST_F(PollSequence, OrderOfTheHostCallsAtRoundEnd) {
  ASSERT_TRUE(RunRound());
  const std::vector<std::string> names = log.Names();
  // Without four names, the iterator arithmetic below would step before the start of the vector.
  ASSERT_GE(names.size(), 4u);
  const std::vector<std::string> tail(names.end() - 4, names.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"SendSP", "Reset", "DoBatchCheckThreshold",
                                            "SaveDeviceHistory"}));
}

TEST_F(PollSequence, OneStepUnderTag20) {
  device->tab_ = 20;
  device->rxRegs_[0] = 0xA1B2;
  device->rxRegs_[1] = 0xC3D4;
  // The first argument is 0 while tab_ is 20: the step follows tab_, not the argument. A return of
  // 1 means the round goes on, 0 that it has ended.
  EXPECT_EQ(device->process_payload(0, 0), 1);
  EXPECT_EQ(RecordWord(device->data_, 104), 0xA1B2);
  EXPECT_EQ(RecordWord(device->data_, 106), 0xC3D4);
  EXPECT_EQ(device->tab_, 21);
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(ArgAs<std::int64_t>(log.calls[0], 0), 129);
  EXPECT_EQ(ArgAs<std::int64_t>(log.calls[0], 1), 3);
}

TEST_F(PollSequence, ASecondLastBlockResponseCompletesTheRoundAgain) {
  device->tab_ = 29;
  EXPECT_EQ(device->process_payload(0, 0), 0);
  EXPECT_EQ(device->process_payload(0, 0), 0);
  EXPECT_EQ(log.Named("SaveDeviceHistory").size(), 2u);
  EXPECT_EQ(device->tab_, 29);
}

TEST_F(PollSequence, UnknownTagsChangeNothing) {
  for (int tag : {0, 10, 30, 207, 310, 801}) {
    device->tab_ = tag;
    // A nonzero word makes a stray copy into the record visible in the byte comparison below.
    device->rxRegs_[0] = 0xFFFF;
    const std::string before(reinterpret_cast<const char*>(device->RecordBytes()), 243);
    EXPECT_EQ(device->process_payload(tag, 2), 1) << "tag " << tag;
    EXPECT_EQ(device->tab_, tag);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(device->RecordBytes()), 243), before);
    EXPECT_EQ(device->writeResult_, -1);
  }
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(PollSequence, WriteAcknowledgements) {
  struct Case {
    int tag;
    std::int32_t expected;
    std::uint16_t word0;
    std::uint16_t word1;
    int result;
  };
  // Result 1 is a match, 3 a mismatch. Tag 206 compares the first word, unsigned: 0xFFFF matches
  // 65535 but not -1. Tag 210 needs 16 in the first word and the expected value in the second, so
  // words 6,16 fail although the second one matches.
  const Case cases[] = {
      {206, 1, 1, 0, 1},  {206, 1, 2, 1, 3},  {206, 65535, 0xFFFF, 0, 1}, {206, -1, 0xFFFF, 0, 3},
      {210, 2, 16, 2, 1}, {210, 2, 16, 3, 3}, {210, 2, 15, 2, 3},         {210, 16, 6, 16, 3},
  };
  for (const Case& c : cases) {
    log.Clear();
    device->tab_ = c.tag;
    device->expectedEcho_ = c.expected;
    device->writeResult_ = -1;
    device->rxRegs_[0] = c.word0;
    device->rxRegs_[1] = c.word1;
    EXPECT_EQ(device->process_payload(c.tag, 4), 0);
    EXPECT_EQ(device->writeResult_, c.result)
        << "tag " << c.tag << " words " << c.word0 << "," << c.word1;
    EXPECT_EQ(log.Names(), std::vector<std::string>{"Reset"});
    EXPECT_EQ(device->tab_, c.tag);
  }
}

TEST_F(PollSequence, AFailedExchangeLeavesRecordAndTagAsTheyWere) {
  for (int r = 0; r < 4620; ++r) SetRegister(r, Pattern(r));
  board.FailAt(5,
               vhost::ExchangeResult::Failure(vhost::ExchangeResult::Kind::Timeout, "no answer"));
  StdoutCapture out;
  device->RefreshStatus();
  const vhost::ExchangeOutcome outcome = vhost::RunExchange(*device, board);
  EXPECT_EQ(out.Take(), "SPModbus get error\n");
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.requests, 6);
  // The failing index counts from zero: five responses moved the tag from 11 to 16, and the sixth
  // request failed there.
  EXPECT_EQ(device->tab_, 16);
  for (int i = 0; i < 5; ++i) {
    const acquisition::BlockRow& row = acquisition::kBlockPlan[static_cast<std::size_t>(i)];
    EXPECT_EQ(RecordRegister(row.firstRegister), Pattern(row.firstRegister));
  }
  // The board holds 4933 for register 39, so zero shows that its block was never stored.
  EXPECT_EQ(RecordRegister(39), 0);
  EXPECT_TRUE(log.Named("SendSP").empty());
  EXPECT_TRUE(log.Named("SaveDeviceHistory").empty());
  EXPECT_FALSE(device->dataValid_);
}

}  // namespace

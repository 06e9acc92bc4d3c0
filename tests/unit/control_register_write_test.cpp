/*
 * Follows register writes from the host's bytes to the board and back. Codes 206 and 210 take the
 * first word as the address and the rest as data, open the port, queue one Modbus request and note
 * in expectedEcho_ what the acknowledgement should hold. The command returns 0 while writeResult_
 * is still -1; the exchange run afterwards settles it as 1 or 3. Commands and status rounds share
 * tab_, so a write also ends a round under way.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "support/device_fixture.hpp"
#include "vhost/device_hooks.hpp"

using test_support::ArgAs;
using test_support::DeviceFixture;
using test_support::StdoutCapture;

namespace {

// Native-order words as the host lays them out, placed `offset` bytes into the
// buffer so that an unaligned input can be tried too.
std::vector<unsigned char> WordBytes(const std::vector<std::uint16_t>& words,
                                     std::size_t offset = 0) {
  // The spare byte at the end keeps odd lengths inside the buffer: two words make 5 bytes, which
  // is what the case with inLen 5 hands over.
  std::vector<unsigned char> bytes(offset + 2 * words.size() + 1, 0xEE);
  std::memcpy(bytes.data() + offset, words.data(), 2 * words.size());
  return bytes;
}

std::vector<std::uint16_t> AsWords(const vhost::Bytes& bytes) {
  // A trailing odd byte would be dropped by the division, and the copy below takes whole words
  // only.
  std::vector<std::uint16_t> words(bytes.data.size() / 2);
  std::memcpy(words.data(), bytes.data.data(), 2 * words.size());
  return words;
}

class RegisterWrite : public DeviceFixture {
 protected:
  int Command(int code, const std::vector<std::uint16_t>& words) {
    // The buffer is gone when this returns, and the exchange runs later, so the device must not
    // keep a pointer into it.
    const std::vector<unsigned char> in = WordBytes(words);
    return device->DeviceIoControl(code, in.data(), static_cast<int>(2 * words.size()), out,
                                   sizeof out, written);
  }

  // Answers the next `blocks` reads of the round in progress from the board.
  void AnswerBlocks(int blocks) {
    // Each pass needs a request already waiting, so a round must have been started. The board's
    // answer goes into rxRegs_ before process_payload is called with the current tab_, and that
    // call moves the round on to its next block.
    for (int i = 0; i < blocks; ++i) {
      const std::optional<vhost::ModbusRequest> request = vhost::TakeRequest(*device);
      ASSERT_TRUE(request.has_value());
      ASSERT_TRUE(board.Execute(*request, std::data(device->rxRegs_)).ok());
      ASSERT_EQ(device->process_payload(device->tab_, 0), 1);
    }
  }

  unsigned char out[8] = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
  int written = 77;
};

TEST_F(RegisterWrite, SingleWriteSendsWordOneToTheRegisterOfWordZero) {
  struct Case {
    std::vector<std::uint16_t> words;
    std::size_t offset;
    int inLen;
    std::int64_t address;
    std::int64_t value;
  };
  // The value 0xFFFF must arrive as 65535, not as -1, and offset 1 places the words at an odd
  // position. Whatever follows the second word is ignored, be it a third word or a fifth byte.
  const Case cases[] = {
      {{0x0064, 0x0001}, 0, 4, 100, 1},
      {{0x0010, 0xFFFF}, 1, 4, 16, 65535},
      {{0x1000, 0x0203, 0x0405}, 0, 6, 4096, 0x0203},
      {{0x0007, 0x0009}, 0, 5, 7, 9},
  };
  for (const Case& c : cases) {
    log.Clear();
    device->tab_ = 14;
    device->writeResult_ = 3;
    const std::vector<unsigned char> in = WordBytes(c.words, c.offset);
    EXPECT_EQ(device->DeviceIoControl(206, in.data() + c.offset, c.inLen, out, sizeof out, written),
              0);
    EXPECT_EQ(device->tab_, 206);
    EXPECT_EQ(device->writeResult_, -1);
    // For a single write the expected echo is the value itself; for a multiple write, tested
    // below, it is the number of registers.
    EXPECT_EQ(device->expectedEcho_, c.value);
    ASSERT_EQ(log.Names(), (std::vector<std::string>{"OpenPort", "modbus_write_register"}));
    EXPECT_EQ(ArgAs<std::int64_t>(log.calls[1], 0), c.address);
    EXPECT_EQ(ArgAs<std::int64_t>(log.calls[1], 1), c.value);
  }
  // Write commands leave the output side alone, so the host learns the outcome through a later
  // call.
  EXPECT_EQ(written, 77);
  for (unsigned char b : out) EXPECT_EQ(b, 0xA5);
}

TEST_F(RegisterWrite, MultipleWriteSendsTheWordsAfterTheAddress) {
  struct Case {
    std::vector<std::uint16_t> words;
    std::size_t offset;
    int inLen;
    std::int64_t address;
    std::vector<std::uint16_t> values;
  };
  // Seven bytes hold three whole words: the address 16 and two values, so the count sent is 2.
  const Case cases[] = {
      {{0x0010, 0x0005, 0x0006}, 0, 7, 16, {5, 6}},  // the odd last byte is ignored
      {{0x0060, 0xFFFF}, 0, 4, 96, {0xFFFF}},
      {{0x0068, 1, 2, 3, 4}, 1, 10, 104, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    log.Clear();
    device->tab_ = 14;
    device->writeResult_ = 1;
    const std::vector<unsigned char> in = WordBytes(c.words, c.offset);
    EXPECT_EQ(device->DeviceIoControl(210, in.data() + c.offset, c.inLen, out, sizeof out, written),
              0);
    const auto count = static_cast<std::int64_t>(c.values.size());
    EXPECT_EQ(device->tab_, 210);
    EXPECT_EQ(device->writeResult_, -1);
    EXPECT_EQ(device->expectedEcho_, count);
    ASSERT_EQ(log.Names(), (std::vector<std::string>{"OpenPort", "modbus_write_registers"}));
    EXPECT_EQ(ArgAs<std::int64_t>(log.calls[1], 0), c.address);
    EXPECT_EQ(ArgAs<std::int64_t>(log.calls[1], 1), count);
    EXPECT_EQ(AsWords(ArgAs<vhost::Bytes>(log.calls[1], 2)), c.values);
  }
  EXPECT_EQ(written, 77);
  for (unsigned char b : out) EXPECT_EQ(b, 0xA5);
}

// A short or missing input would be read past the caller's buffer: the
// command is refused before it touches the exchange or the line.
TEST_F(RegisterWrite, InputTooShortForTheCommandIsRefusedUntouched) {
  const std::vector<unsigned char> in = WordBytes({0x0064, 0x0001, 0x0002});
  struct Case {
    int code;
    const unsigned char* in;
    int inLen;
  };
  // Both commands need at least 4 bytes, an address and one value; for 210 a length of 2 would be
  // an address with nothing to write.
  const Case cases[] = {
      {206, nullptr, 4}, {206, in.data(), 3}, {206, in.data(), 0}, {206, in.data(), -4},
      {210, nullptr, 8}, {210, in.data(), 3}, {210, in.data(), 2}, {210, in.data(), -6},
  };
  for (const Case& c : cases) {
    device->tab_ = 14;
    device->writeResult_ = 3;
    device->expectedEcho_ = 9;
    StdoutCapture capture;
    EXPECT_EQ(device->DeviceIoControl(c.code, c.in, c.inLen, out, sizeof out, written), -1)
        << c.code << " with " << c.inLen << " bytes";
    EXPECT_EQ(capture.Take(), "ventaro::DeviceIoControl " + std::to_string(c.code) + "\n");
    EXPECT_EQ(device->tab_, 14);
    EXPECT_EQ(device->writeResult_, 3);
    EXPECT_EQ(device->expectedEcho_, 9);
  }
  // The log is not cleared between cases, so this covers every refusal above, OpenPort included.
  EXPECT_TRUE(log.calls.empty());
  EXPECT_FALSE(vhost::TakeRequest(*device).has_value());
  EXPECT_EQ(written, 77);
}

TEST_F(RegisterWrite, TheBoardsAcknowledgementDecidesTheOutcome) {
  struct Case {
    int code;
    std::vector<std::uint16_t> words;
    std::vector<std::uint16_t> forcedAck;  // empty: the board echoes as it should
    int result;
  };
  // For 206 an echo of 2 against the value 1 gives 3. For 210 both words count: {16, 3} has the
  // wrong number of registers, {6, 2} the right number but the wrong address.
  const Case cases[] = {
      {206, {100, 1}, {}, 1},   {206, {100, 1}, {2}, 3},       {206, {100, 0xFFFF}, {}, 1},
      {210, {16, 5, 6}, {}, 1}, {210, {16, 5, 6}, {16, 3}, 3}, {210, {16, 5, 6}, {6, 2}, 3},
  };
  for (const Case& c : cases) {
    log.Clear();
    if (!c.forcedAck.empty()) board.ForceAck(c.forcedAck);
    ASSERT_EQ(Command(c.code, c.words), 0);
    EXPECT_EQ(device->writeResult_, -1);
    const vhost::ExchangeOutcome outcome = vhost::RunExchange(*device, board);
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.requests, 1);
    EXPECT_EQ(device->writeResult_, c.result)
        << c.code << " acknowledged by " << c.forcedAck.size() << " forced words";
    EXPECT_EQ(log.Named("Reset").size(), 1u);
    EXPECT_EQ(device->tab_, c.code);
    // Checked for the mismatched acknowledgements as well: the board stores the values even when
    // its answer is forced, so outcome 3 does not mean that nothing was written.
    for (std::size_t i = 1; i < c.words.size(); ++i) {
      EXPECT_EQ(board.registers[c.words[0] + i - 1], c.words[i]);
    }
  }
}

TEST_F(RegisterWrite, AWriteAbandonsTheRoundInProgress) {
  // Fills every planned register, so a zero in the record later means that its block was not read.
  for (const acquisition::BlockRow& row : acquisition::kBlockPlan) {
    for (int r = row.firstRegister; r < row.firstRegister + row.count; ++r) SetRegister(r, 0x5A00);
  }
  device->RefreshStatus();
  // A round starts at tab_ 11, so three answered blocks leave it waiting at 14.
  AnswerBlocks(3);
  ASSERT_EQ(device->tab_, 14);

  ASSERT_EQ(Command(206, {200, 7}), 0);
  const vhost::ExchangeOutcome abandoned = vhost::RunExchange(*device, board);
  EXPECT_TRUE(abandoned.completed);
  // A single request shows that the block read waiting at 14 was dropped and is not taken up again
  // after the write.
  EXPECT_EQ(abandoned.requests, 1);
  EXPECT_EQ(board.requests.back().kind, vhost::ModbusRequest::Kind::WriteSingle);
  EXPECT_EQ(device->writeResult_, 1);
  // Register 7 came with the blocks already answered and stays in the record; register 15 belongs
  // to a later one. SendSP is missing because the round never finished.
  EXPECT_EQ(RecordRegister(7), 0x5A00);
  EXPECT_EQ(RecordRegister(15), 0);
  EXPECT_TRUE(log.Named("SendSP").empty());

  log.Clear();
  EXPECT_EQ(device->RefreshStatus(), 1);
  EXPECT_EQ(device->tab_, 11);
  ASSERT_EQ(log.Names(), (std::vector<std::string>{"RefreshStatus", "modbus_read_registers"}));
  // The new round begins again with the first block, two registers from address 0, instead of
  // going on from where the write broke in.
  EXPECT_EQ(ArgAs<std::int64_t>(log.calls[1], 0), 0);
  EXPECT_EQ(ArgAs<std::int64_t>(log.calls[1], 1), 2);
  const vhost::ExchangeOutcome fresh = vhost::RunExchange(*device, board);
  EXPECT_TRUE(fresh.completed);
  EXPECT_EQ(fresh.requests, static_cast<int>(acquisition::kBlockPlan.size()));
  EXPECT_EQ(RecordRegister(15), 0x5A00);
  EXPECT_EQ(log.Named("SendSP").size(), 1u);
  // Reading a whole round leaves the outcome of the earlier write in place, so the host can still
  // ask for it.
  EXPECT_EQ(device->writeResult_, 1);
}

}  // namespace

/*
 * Drives DeviceIoControl and compares its return value, the text on stdout, the host calls
 * recorded in log and the bytes in out with what each code should give. Codes the device does not
 * handle itself put the outcome of the last write into out and then go on to the host. That
 * outcome lives in writeResult_, so the last test can send a write, run the exchange with the
 * board and read the result back through the same entry point.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/device_fixture.hpp"

using test_support::ArgAs;
using test_support::DeviceFixture;
using test_support::StdoutCapture;

namespace {

constexpr unsigned char kUntouched = 0xA5;

class CommandDispatch : public DeviceFixture {
 protected:
  // Copied with memcpy because a char array need not be aligned for a 32-bit integer.
  std::int32_t OutWord() const {
    std::int32_t word;
    std::memcpy(&word, out, sizeof word);
    return word;
  }
  // Asks for the outcome of the last write with a code the device passes on.
  std::int32_t ReportedOutcome() {
    EXPECT_EQ(device->DeviceIoControl(0, nullptr, 0, out, 4, written), 0);
    return OutWord();
  }

  unsigned char out[8] = {kUntouched, kUntouched, kUntouched, kUntouched,
                          kUntouched, kUntouched, kUntouched, kUntouched};
  int written = -5;
};

TEST_F(CommandDispatch, EveryCallWritesOneLogLineFirst) {
  const std::uint16_t words[] = {100, 1, 2};
  const char json[] = "{";
  struct Case {
    int code;
    const void* in;
    int inLen;
    int outLen;
  };
  // Inputs that are refused, such as 206 with 2 bytes, stand beside accepted ones, so the line
  // must not depend on the command succeeding.
  const Case cases[] = {
      {206, words, 4, 8},   {206, words, 2, 8},   {210, words, 6, 8},  {210, nullptr, 6, 8},
      {310, json, 1, 8},    {310, nullptr, 4, 8}, {320, json, 1, 8},   {801, nullptr, 0, 0},
      {803, nullptr, 0, 8}, {0, nullptr, 0, 8},   {-7, nullptr, 0, 0}, {65536, words, 6, 2},
  };
  for (const Case& c : cases) {
    StdoutCapture capture;
    device->DeviceIoControl(c.code, c.in, c.inLen, out, c.outLen, written);
    EXPECT_EQ(capture.Take(), "ventaro::DeviceIoControl " + std::to_string(c.code) + "\n");
  }
}

TEST_F(CommandDispatch, OtherCodesReportTheWriteOutcomeThenPassOn) {
  struct Case {
    int code;
    bool noBuffer;
    int outLen;
    int written;
  };
  // Four bytes are the threshold: length 8 still reports 4, while 3, a negative length or a null
  // buffer reports 0, and the call is passed on all the same.
  const Case cases[] = {
      {0, false, 4, 4},  {207, false, 8, 4}, {802, false, 3, 0},
      {-1, false, 0, 0}, {311, true, 8, 0},  {100000, false, -4, 0},
  };
  const char in[] = "abc";
  for (const Case& c : cases) {
    log.Clear();
    std::memset(out, kUntouched, sizeof out);
    device->tab_ = 17;
    device->writeResult_ = 3;
    EXPECT_EQ(device->DeviceIoControl(c.code, in, 3, c.noBuffer ? nullptr : out, c.outLen, written),
              0)
        << "code " << c.code;
    EXPECT_EQ(written, c.written) << "code " << c.code;
    // With outLen 8 the check below starts at byte 4, so bytes 4 to 7 must keep the fill; with
    // nothing reported it covers the whole buffer.
    const std::size_t reported = c.written == 4 ? 4 : 0;
    if (reported != 0) {
      EXPECT_EQ(OutWord(), 3);
    }
    for (std::size_t i = reported; i < sizeof out; ++i) EXPECT_EQ(out[i], kUntouched);
    ASSERT_EQ(log.Names(), std::vector<std::string>{"DeviceIoControl"});
    EXPECT_EQ(ArgAs<std::int64_t>(log.calls[0], 0), c.code);
    EXPECT_EQ(ArgAs<vhost::Bytes>(log.calls[0], 1).data,
              (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(ArgAs<std::int64_t>(log.calls[0], 2), 3);
    EXPECT_EQ(ArgAs<std::int64_t>(log.calls[0], 3), c.outLen);
    EXPECT_EQ(device->tab_, 17);
    EXPECT_EQ(device->writeResult_, 3);
  }
}

TEST_F(CommandDispatch, TheHostFollowsItsWritesThroughTheReportedOutcome) {
  EXPECT_EQ(ReportedOutcome(), -1);

  const std::uint16_t single[] = {100, 1};
  ASSERT_EQ(device->DeviceIoControl(206, single, 4, out, 8, written), 0);
  EXPECT_EQ(ReportedOutcome(), -1);
  ASSERT_TRUE(vhost::RunExchange(*device, board).completed);
  EXPECT_EQ(ReportedOutcome(), 1);

  const std::uint16_t multiple[] = {16, 5, 6};
  ASSERT_EQ(device->DeviceIoControl(210, multiple, 6, out, 8, written), 0);
  // The write carried two values, so an acknowledgement that counts one register turns the outcome
  // into 3.
  board.ForceAck({16, 1});
  ASSERT_TRUE(vhost::RunExchange(*device, board).completed);
  EXPECT_EQ(ReportedOutcome(), 3);

  ASSERT_EQ(device->DeviceIoControl(310, "{}", 2, out, 8, written), 0);
  EXPECT_EQ(ReportedOutcome(), -1);
}

}  // namespace

/*
 * Sends JSON texts with codes 310 and 320 and checks which of them reach the host. An accepted
 * text is passed on byte for byte after OpenPort; a text that fails the check stops after
 * OpenPort, with the command already entered in tab_ and the write outcome reset. Code 310 checks
 * its text in the modes tried here, while 320 does so in modes 3 and 5 but not in mode 1, which is
 * why each case sets b_mode_ first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/device_fixture.hpp"

using test_support::ArgAs;
using test_support::DeviceFixture;
using test_support::StdoutCapture;

namespace {

class JsonCommand : public DeviceFixture {
 protected:
  // Sends the bytes of `text` without a terminating zero byte.
  int Send(int code, const std::string& text, int inLen) {
    // An empty text gives an empty vector, whose data() may be null, so the device can see a
    // missing buffer of length 0 here.
    const std::vector<char> in(text.begin(), text.end());
    return device->DeviceIoControl(code, in.data(), inLen, out, sizeof out, written);
  }

  void ExpectPassedOn(int code, const std::string& text) {
    // ASSERT keeps calls[1] from being read when the log is shorter, but it leaves just this
    // helper, not the test that called it.
    ASSERT_EQ(log.Names(), (std::vector<std::string>{"OpenPort", "DeviceIoControl"}));
    const vhost::HostCall& passed = log.calls[1];
    EXPECT_EQ(ArgAs<std::int64_t>(passed, 0), code);
    const std::vector<std::uint8_t>& bytes = ArgAs<vhost::Bytes>(passed, 1).data;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    EXPECT_EQ(ArgAs<std::int64_t>(passed, 2), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(ArgAs<std::int64_t>(passed, 3), static_cast<std::int64_t>(sizeof out));
  }

  char out[16] = {};
  int written = 0;
};

TEST_F(JsonCommand, OnlyAJsonObjectReachesTheHost) {
  struct Case {
    int code;
    int mode;
    std::string text;
    bool passedOn;
  };
  // The signal_id matters to 320 alone: an array or object there is refused in modes 3 and 5,
  // while 310 accepts [1]. A missing signal_id is accepted by both, and comments around the object
  // are passed on with it.
  const Case cases[] = {
      {310, 1, R"({"signal_id":"041800101"})", true},
      {310, 5, "{}", true},
      {310, 5, R"({"signal_id":[1]})", true},
      {310, 1, "/* from the site */ {\"signal_id\": 3} // end", true},
      {310, 1, "{", false},
      {310, 1, "", false},
      {310, 1, "[1,2]", false},
      {310, 5, "42", false},
      {310, 1, "\"text\"", false},
      {310, 1, "null", false},
      {320, 1, "{", true},
      {320, 1, "[1]", true},
      {320, 5, R"({"signal_id":"041800101"})", true},
      {320, 3, R"({"signal_id":12})", true},
      {320, 5, R"({"signal_id":true,"value":1})", true},
      {320, 5, "{}", true},
      {320, 5, "{", false},
      {320, 3, "7", false},
      {320, 5, "[]", false},
      {320, 5, R"({"signal_id":{"id":1}})", false},
      {320, 3, R"({"signal_id":[]})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " in mode " + std::to_string(c.mode) + ": " + c.text);
    log.Clear();
    device->b_mode_ = c.mode;
    device->tab_ = 14;
    device->writeResult_ = 3;
    EXPECT_EQ(Send(c.code, c.text, static_cast<int>(c.text.size())), c.passedOn ? 0 : -1);
    // Holds for refused texts too, because the command takes over the line before the text is
    // parsed.
    EXPECT_EQ(device->tab_, c.code);
    EXPECT_EQ(device->writeResult_, -1);
    if (c.passedOn) {
      ExpectPassedOn(c.code, c.text);
    } else {
      EXPECT_EQ(log.Names(), std::vector<std::string>{"OpenPort"});
    }
  }
}

TEST_F(JsonCommand, OnlyTheGivenBytesAreParsed) {
  const std::string text = R"({"signal_id":1})";
  // The text has 15 characters and 14 are announced, so the closing brace is left out of the parse
  // although it is in the buffer.
  EXPECT_EQ(Send(310, text, static_cast<int>(text.size()) - 1), -1);
  EXPECT_EQ(log.Names(), std::vector<std::string>{"OpenPort"});
}

// Where a command reads its text, a buffer that cannot hold one is refused
// before the command takes over the line; a missing buffer of length 0 is an
// empty text. In mode 1, 320 reads nothing and passes any input on.
TEST_F(JsonCommand, MissingOrNegativeInput) {
  struct Case {
    int code;
    int mode;
    bool missing;
    int inLen;
    int result;
    bool tookLine;
    bool passedOn;
  };
  // With 320 in mode 1 even a length of -3 goes to the host as it is, whereas 310 with -1 leaves
  // tab_, writeResult_ and the log alone.
  const Case cases[] = {
      {310, 1, true, 5, -1, false, false}, {310, 1, false, -1, -1, false, false},
      {320, 5, true, 3, -1, false, false}, {320, 3, false, -3, -1, false, false},
      {310, 1, true, 0, -1, true, false},  {320, 5, true, 0, -1, true, false},
      {320, 1, true, 3, 0, true, true},    {320, 1, false, -3, 0, true, true},
      {320, 1, true, 0, 0, true, true},
  };
  const char text[] = "{}";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " in mode " + std::to_string(c.mode) + " with " +
                 (c.missing ? "no buffer" : "a buffer") + " of " + std::to_string(c.inLen));
    log.Clear();
    device->b_mode_ = c.mode;
    // Values no case would produce by itself, so an early refusal can be told from a command that
    // took the line.
    device->tab_ = 14;
    device->writeResult_ = 3;
    StdoutCapture capture;
    EXPECT_EQ(device->DeviceIoControl(c.code, c.missing ? nullptr : text, c.inLen, out, sizeof out,
                                      written),
              c.result);
    EXPECT_EQ(capture.Take(), "ventaro::DeviceIoControl " + std::to_string(c.code) + "\n");
    EXPECT_EQ(device->tab_, c.tookLine ? c.code : 14);
    EXPECT_EQ(device->writeResult_, c.tookLine ? -1 : 3);
    std::vector<std::string> calls;
    if (c.tookLine) calls.push_back("OpenPort");
    if (c.passedOn) calls.push_back("DeviceIoControl");
    EXPECT_EQ(log.Names(), calls);
    // The comparison above does not stop the test on failure, so the size is checked before
    // calls[1] is used.
    if (c.passedOn && log.calls.size() == 2) {
      EXPECT_EQ(ArgAs<std::int64_t>(log.calls[1], 0), c.code);
      EXPECT_EQ(ArgAs<std::int64_t>(log.calls[1], 2), c.inLen);
    }
  }
}

}  // namespace

/*
 * Follows a register write from its command-line text to the board and back to the line that
 * reports it. ParseRegisterWrite turns ADDR=VALUE text into a RegisterWrite, and ParseOptions
 * collects these in order. ExecuteRegisterWrite sends one through the plug-in's device to a
 * scripted in-memory board and returns a WriteOutcome, which FormatWriteLine prints as JSON. A
 * WritePlan does the same for a list of writes and keeps track of which were sent and
 * acknowledged.
 */
#include "register_write.hpp"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>
#include <sstream>

#include "options.hpp"
#include "plugin/ventaro.hpp"
#include "vhost/device_hooks.hpp"
#include "vhost/host_call.hpp"
#include "vhost/scripted_transport.hpp"

namespace {

using Kind = RegisterWrite::Kind;

// Builds a list of the given length for the limit checks: Values(3) is "0,1,2".
std::string Values(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? "" : ",") + std::to_string(i);
  return text;
}

TEST(RegisterWriteText, AcceptsDecimalAndHexWithinTheRegisterRange) {
  struct Case {
    Kind kind;
    std::string text;
    std::uint16_t address;
    std::vector<std::uint16_t> values;
  };
  // The rows sit on the edges of the 16-bit range and mix both notations, so 0x64 is address 100.
  // Three values from 65533 fill 65533, 65534 and 65535, the last run that still fits.
  const std::vector<Case> cases = {
      {Kind::Single, "96=265", 96, {265}},
      {Kind::Single, "0x64=0xFFFF", 100, {65535}},
      {Kind::Single, "0X0010=0x0001", 16, {1}},
      {Kind::Single, "0=0", 0, {0}},
      {Kind::Single, "65535=65535", 65535, {65535}},
      {Kind::Multiple, "0x10=1,2", 16, {1, 2}},
      {Kind::Multiple, "100=7", 100, {7}},
      {Kind::Multiple, "65533=1,0x2,3", 65533, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<RegisterWrite> write = ParseRegisterWrite(c.kind, c.text, error);
    ASSERT_TRUE(write.has_value()) << c.text << ": " << error;
    EXPECT_EQ(write->kind, c.kind);
    EXPECT_EQ(write->address, c.address) << c.text;
    EXPECT_EQ(write->values, c.values) << c.text;
  }
  std::string error;
  // 123 registers is the most that one Modbus write-multiple request can carry; the next test
  // refuses 124.
  const auto longest = ParseRegisterWrite(Kind::Multiple, "0=" + Values(123), error);
  ASSERT_TRUE(longest.has_value()) << error;
  EXPECT_EQ(longest->values.size(), 123u);
}

TEST(RegisterWriteText, RefusesWithOneLineNamingTheOption) {
  struct Case {
    Kind kind;
    std::string text;
    std::string says;
  };
  // Signs, blanks, exponents and a bare 0x are refused rather than read in part. An empty entry
  // between or after commas counts as a missing value, and two values from 65535 would need a
  // register 65536.
  const std::vector<Case> cases = {
      {Kind::Single, "96", "expected ADDR=VALUE, got '96'"},
      {Kind::Single, "=1", "address '' is not a number"},
      {Kind::Single, "96=", "value '' is not a number"},
      {Kind::Single, "-1=5", "address '-1'"},
      {Kind::Single, "+1=5", "address '+1'"},
      {Kind::Single, "65536=1", "address '65536'"},
      {Kind::Single, "96=65536", "value '65536'"},
      {Kind::Single, "96=0x", "value '0x'"},
      {Kind::Single, "96=0x10000", "value '0x10000'"},
      {Kind::Single, "96= 1", "value ' 1'"},
      {Kind::Single, "96=1e2", "value '1e2'"},
      {Kind::Single, "96=1,2", "value '1,2'"},
      {Kind::Multiple, "96", "expected ADDR=V1,V2,..., got '96'"},
      {Kind::Multiple, "96=", "value ''"},
      {Kind::Multiple, "96=1,,2", "value ''"},
      {Kind::Multiple, "96=1,", "value ''"},
      {Kind::Multiple, "0=" + Values(124), "at most 123 values, got 124"},
      {Kind::Multiple, "65535=1,2", "run past 65535"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseRegisterWrite(c.kind, c.text, error).has_value()) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    // The message must begin with the option's name, so a user who repeats several writes can see
    // which option was wrong.
    EXPECT_EQ(error.find(c.kind == Kind::Single ? "--write" : "--write-multi"), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Puts a program name and a valid line in front, so only the write options decide between Run and
// Error.
ParsedOptions Parse(std::vector<const char*> args) {
  args.insert(args.begin(), {"ventaro-host", "--tcp", "127.0.0.1:1502"});
  return ParseOptions(static_cast<int>(args.size()), args.data(), "libventaro.so");
}

TEST(RegisterWriteOptions, AllThreeRepeatAndKeepTheirCommandLineOrder) {
  // The three kinds of write are mixed on purpose: grouping them by option would break the order
  // checked below. In --write-multi=0x20=3 only the first equals sign ends the option name, which
  // leaves 0x20=3, address 32.
  const ParsedOptions parsed =
      Parse({"--write-multi", "16=1,2", "--write", "96=265", "--rounds", "2",
             "--write-multi=0x20=3", "--set", "温度回差=1.5", "--write", "1=0", "--force"});
  ASSERT_EQ(parsed.status, ParsedOptions::Status::Run) << parsed.text;
  const std::vector<RegisterWrite>& writes = parsed.options.writes;
  ASSERT_EQ(writes.size(), 5u);
  // A --set names a set-point and gives its value in natural units: this one lands in register 98,
  // and 1.5 is stored as 15, in tenths.
  EXPECT_EQ(writes[3].setPoint->reg, 98);
  EXPECT_EQ(writes[3].values, std::vector<std::uint16_t>{15});
  // A plain --write carries no set-point, even in a list that also holds a --set.
  EXPECT_EQ(writes[4].setPoint, nullptr);
  EXPECT_EQ(writes[0].kind, Kind::Multiple);
  EXPECT_EQ(writes[0].address, 16);
  EXPECT_EQ(writes[1].kind, Kind::Single);
  EXPECT_EQ(writes[1].values, std::vector<std::uint16_t>{265});
  EXPECT_EQ(writes[2].address, 0x20);
  EXPECT_EQ(writes[4].address, 1);
  EXPECT_TRUE(Parse({}).options.writes.empty());
  // Without --force a register outside the set-points is refused.
  EXPECT_EQ(Parse({"--write-multi", "16=1,2"}).status, ParsedOptions::Status::Error);
}

TEST(RegisterWriteOptions, ABadWriteRefusesTheCommandLine) {
  // In the second list the write itself is valid and the loose 2=3 after it is what gets refused.
  for (const auto& args : std::vector<std::vector<const char*>>{
           {"--write", "96=70000"}, {"--write", "96=1", "2=3"}, {"--write-multi", "96"}}) {
    const ParsedOptions parsed = Parse(args);
    EXPECT_EQ(parsed.status, ParsedOptions::Status::Error) << args.back();
    EXPECT_EQ(parsed.text.find('\n'), std::string::npos) << parsed.text;
  }
}

// The plug-in's device on an in-memory board, as the harness drives it.
class RegisterWriteRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log receives the host calls the device makes, which lets a test check the arguments of a
    // write as well as its effect on the board.
    vhost::SetHostObserver(device, &log);
    ::testing::internal::CaptureStdout();
  }
  // Whatever the device prints during a test is held in diag and stays out of the test output.
  void TearDown() override { diag = ::testing::internal::GetCapturedStdout(); }

  // value() throws when the text does not parse, so a mistyped write fails the test instead of
  // being sent as something else.
  RegisterWrite Write(Kind kind, const std::string& text) {
    std::string error;
    return ParseRegisterWrite(kind, text, error).value();
  }

  ventaro device;
  vhost::CallLog log;
  vhost::ScriptedTransport board;
  std::string diag;
};

TEST_F(RegisterWriteRun, ASingleWriteReachesTheBoardAndIsAcknowledged) {
  const RegisterWrite write = Write(Kind::Single, "96=265");
  const WriteOutcome outcome = ExecuteRegisterWrite(device, board, write);
  EXPECT_TRUE(outcome.AcknowledgedAsExpected()) << outcome.problem;
  // 1 is the result for a matching acknowledgement, 3 for one that differs, and -1 stands when
  // there is no outcome at all.
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(board.registers[96], 265);
  const auto issued = log.Named("modbus_write_register");
  ASSERT_EQ(issued.size(), 1u);
  EXPECT_EQ(std::get<std::int64_t>(issued[0]->args[0]), 96);
  EXPECT_EQ(std::get<std::int64_t>(issued[0]->args[1]), 265);
  // The outcome was read back through a code the device passes on.
  const auto passedOn = log.Named("DeviceIoControl");
  ASSERT_EQ(passedOn.size(), 1u);
  EXPECT_EQ(std::get<std::int64_t>(passedOn[0]->args[0]), 0);
  EXPECT_EQ(FormatWriteLine(write, outcome),
            "{\"write\":\"single\",\"address\":96,\"values\":[265],\"result\":1}");
}

TEST_F(RegisterWriteRun, AMultipleWriteReachesTheBoardAndIsAcknowledged) {
  const RegisterWrite write = Write(Kind::Multiple, "0x10=1,2,0xFFFF");
  const WriteOutcome outcome = ExecuteRegisterWrite(device, board, write);
  EXPECT_TRUE(outcome.AcknowledgedAsExpected()) << outcome.problem;
  EXPECT_EQ(board.registers[16], 1);
  EXPECT_EQ(board.registers[17], 2);
  EXPECT_EQ(board.registers[18], 0xFFFF);
  // The report is in decimal whatever the notation of the input: 0x10 appears as 16 and 0xFFFF as
  // 65535.
  EXPECT_EQ(FormatWriteLine(write, outcome),
            "{\"write\":\"multiple\",\"address\":16,\"values\":[1,2,65535],\"result\":1}");
}

TEST_F(RegisterWriteRun, AnAcknowledgementThatDiffersIsResultThree) {
  struct Case {
    Kind kind;
    const char* text;
    std::vector<std::uint16_t> ack;
  };
  // A single write is answered with its value, a multiple write with its start address and count.
  // So 264 is a wrong value, {16, 1} a wrong count and {6, 2} a wrong address.
  for (const Case& c : std::vector<Case>{{Kind::Single, "96=265", {264}},
                                         {Kind::Multiple, "16=1,2", {16, 1}},
                                         {Kind::Multiple, "16=1,2", {6, 2}}}) {
    board.ForceAck(c.ack);
    const RegisterWrite write = Write(c.kind, c.text);
    const WriteOutcome outcome = ExecuteRegisterWrite(device, board, write);
    EXPECT_FALSE(outcome.AcknowledgedAsExpected()) << c.text;
    EXPECT_EQ(outcome.result, 3) << c.text;
    // The exchange itself worked, so there is no problem text; the result alone tells that the
    // answer was wrong.
    EXPECT_TRUE(outcome.problem.empty()) << outcome.problem;
  }
}

TEST_F(RegisterWriteRun, AFailedExchangeLeavesNoOutcomeAndSaysWhy) {
  // The failure is scripted for request 0, whatever address is written. Its text holds quotation
  // marks to test the escaping in the JSON line.
  board.FailAt(0, vhost::ExchangeResult::Failure(vhost::ExchangeResult::Kind::Exception,
                                                 "function 06: Illegal \"data\" address", 2));
  const RegisterWrite write = Write(Kind::Single, "4864=1");
  const WriteOutcome outcome = ExecuteRegisterWrite(device, board, write);
  // The request did go out, which separates this case from a write that was never sent, although
  // both end with result -1.
  EXPECT_TRUE(outcome.sent);
  EXPECT_FALSE(outcome.AcknowledgedAsExpected());
  EXPECT_EQ(outcome.result, -1);
  EXPECT_EQ(outcome.problem, "exception: function 06: Illegal \"data\" address");

  Json::Value line;
  std::istringstream in(FormatWriteLine(write, outcome));
  std::string errors;
  // Parsing the line and comparing the member proves that the quotation marks survive the round
  // trip.
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &line, &errors)) << errors;
  EXPECT_EQ(line["result"].asInt(), -1);
  EXPECT_EQ(line["error"].asString(), outcome.problem);
}

TEST_F(RegisterWriteRun, APlanSendsEachWriteOnceInOrder) {
  WritePlan plan({Write(Kind::Single, "96=265"), Write(Kind::Single, "4864=1"),
                  Write(Kind::Multiple, "16=1,2")});
  // The second of three writes fails, and the third still has to go out after it.
  board.FailAt(1, vhost::ExchangeResult::Failure(vhost::ExchangeResult::Kind::Timeout, "t"));
  const std::vector<std::string> lines = plan.SendPending(device, board);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("\"address\":96,"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"error\":\"timeout: t\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("\"address\":16,"), std::string::npos) << lines[2];
  // A second call finds nothing pending: the timed-out write counts as sent and is not repeated,
  // so the board has seen 3 requests.
  EXPECT_TRUE(plan.SendPending(device, board).empty());
  EXPECT_EQ(board.requests.size(), 3u);
  EXPECT_TRUE(plan.UnsentLines().empty());
  EXPECT_FALSE(plan.AllAcknowledged());
  EXPECT_EQ(plan.SummaryLine(),
            "ventaro-host: writes: 2 acknowledged, 1 not acknowledged as expected");
}

TEST_F(RegisterWriteRun, WritesNeverSentAreReportedAndNotAcknowledged) {
  WritePlan plan({Write(Kind::Single, "96=265")});
  // SendPending has not been called, so the write is reported with result -1 and a reason, and
  // nothing reaches the board.
  EXPECT_EQ(plan.UnsentLines(),
            std::vector<std::string>{"{\"write\":\"single\",\"address\":96,\"values\":[265],"
                                     "\"result\":-1,\"error\":\"not sent: no poll round "
                                     "completed\"}"});
  EXPECT_FALSE(plan.AllAcknowledged());
  EXPECT_TRUE(board.requests.empty());

  // A plan without writes counts as fully acknowledged and prints nothing, so a run that asked for
  // no writes is not reported as a failure.
  WritePlan none({});
  EXPECT_TRUE(none.AllAcknowledged());
  EXPECT_TRUE(none.SummaryLine().empty());
  EXPECT_TRUE(none.UnsentLines().empty());
}

}  // namespace

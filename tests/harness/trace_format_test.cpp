/*
 * Checks the line of JSON that FormatTraceLine makes of a host call, for the most part by parsing
 * it again with JsonCpp and comparing name and arguments. Floats are tested more closely: the text
 * must give back the very same float, be short, and turn to null where JSON has no number for the
 * value.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "trace_writer.hpp"

namespace {

// Uses EXPECT because gtest's ASSERT macros need a function returning void; after a failed parse
// the test carries on with whatever value holds.
Json::Value ParseLine(const std::string& line) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  EXPECT_TRUE(reader->parse(line.data(), line.data() + line.size(), &value, &errors))
      << line << ": " << errors;
  return value;
}

TEST(TraceFormat, EveryKindOfArgumentAsJson) {
  // The quote, backslash and line break must be escaped for the call to stay on one line. Bytes
  // become one lowercase hex string, two digits each, so 0x00 keeps both its zeros.
  const vhost::HostCall call{
      "CheckThresholdBool",
      {std::int64_t{2}, std::string("A\"1\\\n"), std::string("室外温度"), true, false,
       vhost::Bytes{{0x00, 0xAB, 0x10, 0xFF}}, std::int64_t{-5}}};
  const std::string line = FormatTraceLine(call);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // Labels stay readable UTF-8.
  EXPECT_NE(line.find("室外温度"), std::string::npos) << line;

  const Json::Value parsed = ParseLine(line);
  EXPECT_EQ(parsed["call"].asString(), "CheckThresholdBool");
  const Json::Value& args = parsed["args"];
  ASSERT_EQ(args.size(), 7u);
  EXPECT_TRUE(args[0].isInt());
  EXPECT_EQ(args[0].asInt(), 2);
  EXPECT_EQ(args[1].asString(), "A\"1\\\n");
  EXPECT_EQ(args[2].asString(), "室外温度");
  EXPECT_TRUE(args[3].isBool() && args[3].asBool());
  EXPECT_TRUE(args[4].isBool() && !args[4].asBool());
  EXPECT_EQ(args[5].asString(), "00ab10ff");
  EXPECT_EQ(args[6].asInt(), -5);
}

TEST(TraceFormat, FloatsReadBackToTheSameFloat) {
  const float values[] = {25.3f,           0.1f,        -3276.8f, 65.3f, 1e-7f, 3.4028235e38f,
                          1.17549435e-38f, 123456.789f, 0.0f,     -0.0f};
  for (float value : values) {
    const std::string line = FormatTraceLine({"CheckAOReport", {std::string("x"), value}});
    const Json::Value parsed = ParseLine(line);
    ASSERT_TRUE(parsed["args"][1].isNumeric()) << line;
    // Takes the text after the comma that follows "x"; strtof stops at the closing bracket.
    // Reading the text itself avoids a detour through the parser's double.
    const std::string text = line.substr(line.find(',', line.find("\"x\"")) + 1);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << line;
    // -0.0f equals 0.0f, so a lost sign would pass the comparison above.
    EXPECT_EQ(std::signbit(std::strtof(text.c_str(), nullptr)), std::signbit(value)) << line;
  }
  // The shortest such text, not nine digits of noise.
  EXPECT_EQ(FormatTraceLine({"v", {25.3f}}), "{\"call\":\"v\",\"args\":[25.3]}");
}

TEST(TraceFormat, FloatsWithoutAJsonNumberAreNull) {
  for (float value :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    // null keeps the argument's place in the list, so the position of later arguments would not
    // shift.
    EXPECT_EQ(FormatTraceLine({"v", {value}}), "{\"call\":\"v\",\"args\":[null]}");
  }
}

}  // namespace

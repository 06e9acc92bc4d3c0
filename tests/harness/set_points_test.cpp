// Set-points by their data-view label: the view's decoding in reverse, and
// raw writes held to the set-points unless forced.
#include "set_points.hpp"

#include <gtest/gtest.h>

#include "view/decoding_rules.hpp"

namespace {

// Goes both ways: the text is parsed into a write of one register, and the word in that write is
// then decoded again and must give the shown value.
TEST(SetPoints, AValueInTheViewsUnitsBecomesTheWordTheViewDecodesBackToIt) {
  struct Case {
    const char* text;
    std::uint16_t address;
    std::uint16_t word;
    const char* shown;
  };
  // A register in tenths holds ten times the value, so 26.5 becomes 265. Negatives are stored in
  // two's complement: -0.1 is -1 in tenths, hence 0xFFFF, and -3276.8 is -32768, hence 0x8000, the
  // lowest a signed register holds. Register 107 is signed but counts whole units, so there 0xFFFF
  // is -1.0. A text set-point takes its word and is shown as a quoted JSON string.
  const Case cases[] = {
      {"空调联动温度=26.5", 96, 265, "26.5"},
      {"空调联动湿度=-0.1", 97, 0xFFFF, "-0.1"},
      {"低温保护温度=-5", 104, static_cast<std::uint16_t>(-50), "-5.0"},
      {"高温告警温度=-3276.8", 105, 0x8000, "-3276.8"},
      {"机房联动压差=-1", 107, 0xFFFF, "-1.0"},
      {"联动切换间隔=65535", 106, 65535, "65535.0"},
      {"除尘时停机=是", 110, 1, "\"是\""},
      {"PM2.5 超限阈值=80", 129, 80, "80.0"},
      {"定时关机时间点=0", 131, 0, "0.0"},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<SetPointCommand> command = ParseSetPoint(c.text, error);
    ASSERT_TRUE(command.has_value()) << c.text << ": " << error;
    EXPECT_EQ(command->write.kind, RegisterWrite::Kind::Single);
    EXPECT_EQ(command->write.address, c.address) << c.text;
    ASSERT_EQ(command->write.values.size(), 1u);
    EXPECT_EQ(command->write.values[0], c.word) << c.text;
    EXPECT_EQ(SetPointValueJson(*command->setPoint, c.word), c.shown) << c.text;
  }
}

TEST(SetPoints, RefusesWhatTheRegisterCannotHoldAndLabelsThatAreNoSetPoint) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The limits are those of the register: 3276.8 would need 32768, one more than a signed word
  // holds, and 106 is unsigned, so it takes neither -1 nor 65536. Decimals finer than the
  // register's step are refused, not rounded. A text set-point takes its words and not the number
  // behind them, and a label has to match in full.
  const Case cases[] = {
      {"空调联动温度=3276.8", "out of range"},
      {"空调联动温度=26.55", "more decimals"},
      {"空调联动温度=warm", "-3276.8 to 3276.7 in steps of 0.1"},
      {"空调联动温度=", "not ''"},
      {"空调联动温度=nan", "not 'nan'"},
      {"联动切换间隔=-1", "out of range"},
      {"联动切换间隔=65536", "out of range"},
      {"联动切换间隔=7.5", "more decimals"},
      {"机房联动压差=32768", "out of range"},
      {"除尘时停机=1", "takes 否, 是"},
      {"室外温度=20", "'室外温度' is not a set-point"},
      {"空调联动温度x=20", "is not a set-point"},
      {"空调联动温度", "expected LABEL=VALUE"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseSetPoint(c.text, error).has_value()) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(SetPoints, EveryNumericSetPointRoundTripsItsWholeRegisterRange) {
  for (int reg = FirstSetPointRegister(); reg <= LastSetPointRegister(); ++reg) {
    const view::MemberRow* setPoint = SetPointAt(reg);
    // Registers between the first and last set-point may hold none. Text set-points are left out
    // because an arbitrary word has no text to encode back.
    if (setPoint == nullptr || setPoint->rule == view::Rule::kText) continue;
    // Steps of 7 run from 0 to 65534 and so reach both the positive and the negative half of a
    // signed register.
    for (int word = 0; word <= 0xFFFF; word += 7) {
      const std::string shown = SetPointValueJson(*setPoint, static_cast<std::uint16_t>(word));
      std::string error;
      const std::optional<std::uint16_t> back = EncodeSetPoint(*setPoint, shown, error);
      ASSERT_TRUE(back.has_value()) << setPoint->label << " " << shown << ": " << error;
      EXPECT_EQ(*back, word) << setPoint->label << " " << shown;
    }
  }
}

TEST(RawWrites, NegativesWhereSignedAndOutsideTheSetPointsOnlyWhenForced) {
  std::string error;
  const auto negative = ParseRegisterWrite(RegisterWrite::Kind::Single, "104=-50", error);
  ASSERT_TRUE(negative.has_value()) << error;
  // 65536 - 50: the two's complement word for -50.
  EXPECT_EQ(negative->values[0], 65486);
  const auto pair = ParseRegisterWrite(RegisterWrite::Kind::Multiple, "106=5,-1", error);
  ASSERT_TRUE(pair.has_value()) << error;
  // Values are judged by the register they land in: 5 goes to 106, which is unsigned, and -1 to
  // 107, which is signed.
  EXPECT_EQ(pair->values, (std::vector<std::uint16_t>{5, 0xFFFF}));
  // The first three registers take no negatives. 104 does, but -32769 is below a signed word's
  // range, and a hexadecimal number may not carry a minus sign.
  for (const char* unsignedRegister : {"106=-1", "110=-1", "40=-1", "104=-32769", "104=-0x10"}) {
    EXPECT_FALSE(ParseRegisterWrite(RegisterWrite::Kind::Single, unsignedRegister, error))
        << unsignedRegister;
  }
  EXPECT_NE(error.find("not signed"), std::string::npos) << error;

  EXPECT_EQ(OutsideSetPoints(*negative), "");
  const auto typo = ParseRegisterWrite(RegisterWrite::Kind::Single, "69=265", error);
  ASSERT_TRUE(typo.has_value());
  // Parsing accepted register 69; whether it is a set-point is a separate check, which returns an
  // empty string when it has no objection.
  EXPECT_EQ(OutsideSetPoints(*typo),
            "--write: register 69 is not a set-point (96 to 131); add --force to write it anyway");
  const auto spill = ParseRegisterWrite(RegisterWrite::Kind::Multiple, "130=1,2,3", error);
  ASSERT_TRUE(spill.has_value());
  // The three values go to 130, 131 and 132, so a block that starts on a set-point is still
  // refused for its last register.
  EXPECT_NE(OutsideSetPoints(*spill).find("register 132"), std::string::npos);
}

}  // namespace

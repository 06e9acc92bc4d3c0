/*
 * Checks the decoding of single view members from raw register values. Each DecodeCase runs as its
 * own test: its registers are written, a round builds the view, and the labelled member is
 * compared in both JSON type and value. The three tables cover status texts, plain numbers, and
 * the members of units and meters; a further case needs only a row in one of them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "support/view_fixture.hpp"

namespace {

// Board registers, the member they show under, and what it must hold: a text
// or a real number, compared exactly.
struct DecodeCase {
  // Register number and raw value. A case lists two registers when the value spans both, or when a
  // mix-up of neighbours should show.
  std::vector<std::pair<int, std::uint16_t>> registers;
  const char* label;
  // The alternative also fixes the JSON type: a text demands a string and a double demands a real,
  // even for a whole number such as 5.0.
  std::variant<const char*, double> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase. A failing case then reads like "室外温度 from [19]=653", with values in decimal.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.label << " from";
  for (const auto& [reg, value] : c.registers) *os << " [" << reg << "]=" << value;
}

class ViewDecoding : public test_support::ViewFixture,
                     public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(ViewDecoding, MemberShowsTheDecodedRegister) {
  const DecodeCase& c = GetParam();
  for (const auto& [reg, value] : c.registers) SetRegister(reg, value);
  const Json::Value& view = RoundAndView();
  // Looking up a missing label in a const Json::Value yields null, so absence is checked first to
  // get a clear failure.
  ASSERT_TRUE(view.isMember(c.label));
  const Json::Value& member = view[c.label];
  if (const auto* text = std::get_if<const char*>(&c.expected)) {
    ASSERT_TRUE(member.isString()) << member.toStyledString();
    EXPECT_EQ(member.asString(), *text);
  } else {
    // The exact type is compared because isDouble() also accepts integers.
    ASSERT_EQ(member.type(), Json::realValue) << member.toStyledString();
    // Equality is exact on purpose: it separates 65.3 computed in double from 65.30000305175781,
    // the same tenths computed in single precision.
    EXPECT_EQ(member.asDouble(), std::get<double>(c.expected));
  }
}

// Shown for a code that has no text. It is distinct from "未知", which is the regular text of code
// 255 in register 16 and code 0 in register 258.
constexpr const char* kInvalid = "无效值";

// The codes have gaps, so values between valid ones are tested as well as values past the end:
// register 0 knows 0, 2 and 3 but not 1, and register 16 skips 5, 12 and 13. Code 256 in register
// 16 shows that the full word is compared; cut to a byte it would be 0 and read "联动关闭".
INSTANTIATE_TEST_SUITE_P(
    StatusTexts, ViewDecoding,
    ::testing::Values(
        DecodeCase{{{0, 0}}, "运行模式", "自动"}, DecodeCase{{{0, 1}}, "运行模式", kInvalid},
        DecodeCase{{{0, 2}}, "运行模式", "通风"}, DecodeCase{{{0, 3}}, "运行模式", "关机"},
        DecodeCase{{{0, 4}}, "运行模式", kInvalid}, DecodeCase{{{1, 2}}, "机型类型", "吸尘"},
        DecodeCase{{{1, 3}}, "机型类型", kInvalid}, DecodeCase{{{5, 1}}, "空调联动模式", "强制"},
        DecodeCase{{{5, 3}}, "空调联动模式", kInvalid}, DecodeCase{{{7, 1}}, "除尘方式", "压差"},
        DecodeCase{{{7, 0xFFFF}}, "除尘方式", kInvalid}, DecodeCase{{{15, 0}}, "运行状态", "离线"},
        DecodeCase{{{15, 2}}, "运行状态", "待机"}, DecodeCase{{{15, 3}}, "运行状态", kInvalid},
        DecodeCase{{{15, 4}}, "运行状态", kInvalid}, DecodeCase{{{15, 5}}, "运行状态", "通风"},
        DecodeCase{{{15, 6}}, "运行状态", "除尘中"}, DecodeCase{{{15, 7}}, "运行状态", kInvalid},
        DecodeCase{{{16, 0}}, "联动状态", "联动关闭"},
        DecodeCase{{{16, 4}}, "联动状态", "强制精启（空调）"},
        DecodeCase{{{16, 5}}, "联动状态", kInvalid},
        DecodeCase{{{16, 11}}, "联动状态", "故障锁定联动"},
        DecodeCase{{{16, 12}}, "联动状态", kInvalid}, DecodeCase{{{16, 13}}, "联动状态", kInvalid},
        DecodeCase{{{16, 14}}, "联动状态", "仅新风运行（空调未联动）"},
        DecodeCase{{{16, 17}}, "联动状态", "设备关机但关联室内超温超湿"},
        DecodeCase{{{16, 18}}, "联动状态", "PM2.5 超限/故障联动（新风关机 + 空调开启）"},
        DecodeCase{{{16, 19}}, "联动状态", kInvalid}, DecodeCase{{{16, 255}}, "联动状态", "未知"},
        DecodeCase{{{16, 256}}, "联动状态", kInvalid}, DecodeCase{{{27, 1}}, "是否精启日", "是"},
        DecodeCase{{{27, 2}}, "是否精启日", kInvalid},
        DecodeCase{{{29, 0}}, "云平台连接状态", "离线"},
        DecodeCase{{{29, 1}}, "云平台连接状态", "在线"},
        DecodeCase{{{29, 2}}, "云平台连接状态", kInvalid},
        DecodeCase{{{30, 1}}, "网络类型", "CAT1"}, DecodeCase{{{30, 3}}, "网络类型", "双网"},
        DecodeCase{{{30, 4}}, "网络类型", kInvalid}, DecodeCase{{{39, 0}}, "除尘中（聚合）", "否"},
        DecodeCase{{{39, 1}}, "除尘中（聚合）", "是"}, DecodeCase{{{110, 1}}, "除尘时停机", "是"},
        DecodeCase{{{110, 2}}, "除尘时停机", kInvalid}));

// 0xFFFF is -1 as a signed word and so -0.1 in tenths, while the unsigned humidity in register 20
// makes 6553.5 of it. Register 97 is a humidity too but decodes like the temperatures, so the two
// kinds must not be merged. The probe addresses are set to different values, 7 and 5, so that
// swapped registers fail.
INSTANTIATE_TEST_SUITE_P(Numbers, ViewDecoding,
                         ::testing::Values(
                             // Signed tenths in double arithmetic.
                             DecodeCase{{{19, 653}}, "室外温度", 65.3},
                             DecodeCase{{{19, 0xFFFF}}, "室外温度", -0.1},
                             DecodeCase{{{19, 0x8000}}, "室外温度", -3276.8},
                             DecodeCase{{{22, 653}}, "室内最高温度", 65.3},
                             DecodeCase{{{97, 653}}, "空调联动湿度", 65.3},
                             DecodeCase{{{97, 0xFFFF}}, "空调联动湿度", -0.1},
                             // The measured humidities: unsigned, single precision.
                             DecodeCase{{{20, 653}}, "室外湿度", 65.30000305175781},
                             DecodeCase{{{20, 0xFFFF}}, "室外湿度", 6553.5},
                             DecodeCase{{{23, 653}}, "室内最高湿度", 65.30000305175781},
                             DecodeCase{{{23, 0x8000}}, "室内最高湿度", 3276.800048828125},
                             // Signed against unsigned counts.
                             DecodeCase{{{40, 0xFFFF}}, "机房微压差", -1.0},
                             DecodeCase{{{40, 0x8000}}, "机房微压差", -32768.0},
                             DecodeCase{{{107, 0xFFFF}}, "机房联动压差", -1.0},
                             DecodeCase{{{32, 0xFFFF}}, "累计运行时长低16位", 65535.0},
                             DecodeCase{{{106, 0xFFFF}}, "联动切换间隔", 65535.0},
                             DecodeCase{{{41, 0x001F}}, "滤棉寿命用尽板号位图", 31.0},
                             DecodeCase{{{41, 0x0020}}, "滤棉寿命用尽板号位图", 32.0},
                             DecodeCase{{{121, 7}, {122, 5}}, "室内温湿度探头 2 地址", 5.0},
                             DecodeCase{{{121, 7}, {122, 5}}, "室内温湿度探头 1 地址", 7.0}));

// Unit n starts at register 256 * n and meter n at 4096 + 256 * (n - 1), so 1281 is unit 5 and
// 4618 is meter 3. A pair joins into one signed 32-bit value before the division by 100: 0x0001
// and 0x86A0 give 100000 and show 1000.0, 0xFFFF and 0xFF9C give -100 and show -1.0. Only the high
// word carries the sign: a low word of 0x8000 under a zero high word is 327.68, not a negative
// current.
INSTANTIATE_TEST_SUITE_P(
    UnitsAndMeters, ViewDecoding,
    ::testing::Values(DecodeCase{{{256, 1}}, "新风设备1已配置", "是"},
                      DecodeCase{{{257, 2}}, "新风设备1在线", kInvalid},
                      DecodeCase{{{258, 161}}, "新风设备1型号", "161"},
                      DecodeCase{{{258, 162}}, "新风设备1型号", "162"},
                      DecodeCase{{{258, 0}}, "新风设备1型号", "未知"},
                      DecodeCase{{{258, 163}}, "新风设备1型号", kInvalid},
                      DecodeCase{{{258, 0xFFFF}}, "新风设备1型号", kInvalid},
                      DecodeCase{{{1281, 1}}, "新风设备5在线", "是"},
                      DecodeCase{{{1284, 0xFFFF}}, "新风设备5累计完成除尘次数", 65535.0},
                      // Power and currents: signed high word, then low word, in hundredths.
                      DecodeCase{{{4100, 0x0000}, {4101, 0x0001}}, "电表1有功功率", 0.01},
                      DecodeCase{{{4100, 0x0001}, {4101, 0x0000}}, "电表1有功功率", 655.36},
                      DecodeCase{{{4100, 0x0001}, {4101, 0x86A0}}, "电表1有功功率", 1000.0},
                      DecodeCase{{{4102, 0xFFFF}, {4103, 0xFF9C}}, "电表1A相电流", -1.0},
                      DecodeCase{{{4102, 0xFFFF}, {4103, 0xFFFF}}, "电表1A相电流", -0.01},
                      DecodeCase{{{4356, 0x8000}, {4357, 0x0000}}, "电表2有功功率", -21474836.48},
                      DecodeCase{{{4356, 0x7FFF}, {4357, 0xFFFF}}, "电表2有功功率", 21474836.47},
                      DecodeCase{{{4618, 0x0000}, {4619, 0x8000}}, "电表3C相电流", 327.68},
                      DecodeCase{{{4611, 1}}, "电表3在线状态", "在线"},
                      DecodeCase{{{4611, 0}}, "电表3在线状态", "离线"},
                      DecodeCase{{{4611, 2}}, "电表3在线状态", kInvalid},
                      DecodeCase{{{4096, 0xFFFF}}, "电表1表号第1~2位", 65535.0}));

}  // namespace

/*
 * Checks that the view turns coded registers into the right text. Each case pairs a register with
 * a view label, the codes that have a text and some that have none. The parameterised test writes
 * one code at a time, fetches the view and compares the string under that label, expecting one
 * shared invalid text for codes outside the table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/view_fixture.hpp"

namespace {

using Rows = std::vector<std::pair<std::uint16_t, const char*>>;

// One text member of the view: every code of its table with its text, and
// codes next to them that the table lacks.
struct TextTableCase {
  std::string label;
  int reg;
  Rows rows;
  // Holds gaps and edges: the table of register 16 jumps from 4 to 6 and from 11 to 14, so 5, 12
  // and 13 belong here. A code must not also stand in rows, or the two loops of the test would
  // expect different texts for it.
  std::vector<std::uint16_t> lacking;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextTableCase.
void PrintTo(const TextTableCase& c, std::ostream* os) {
  *os << c.label << " [" << c.reg << "]";
}

// The board's code lists, written out here apart from the plug-in's tables.
const Rows kYesNo = {{0, "否"}, {1, "是"}};
const Rows kOnline = {{0, "离线"}, {1, "在线"}};

std::vector<TextTableCase> TextTableCases() {
  std::vector<TextTableCase> cases = {
      {"运行模式", 0, {{0, "自动"}, {2, "通风"}, {3, "关机"}}, {1, 4, 0xFFFF}},
      {"机型类型", 1, {{0, "常规"}, {1, "卷轴"}, {2, "吸尘"}}, {3, 0xFFFF}},
      {"空调联动模式", 5, {{0, "关闭"}, {1, "强制"}, {2, "自动"}}, {3, 0xFFFF}},
      {"除尘方式", 7, {{0, "周期"}, {1, "压差"}}, {2, 0xFFFF}},
      {"运行状态",
       15,
       {{0, "离线"}, {1, "关机"}, {2, "待机"}, {5, "通风"}, {6, "除尘中"}},
       {3, 4, 7, 0xFFFF}},
      {"联动状态",
       16,
       {{0, "联动关闭"},
        {1, "外部急停联动"},
        {2, "设备离线"},
        {3, "强制联动"},
        {4, "强制精启（空调）"},
        {6, "关机联动"},
        {7, "温湿度通讯故障联动"},
        {8, "室外超限联动"},
        {9, "室内超温超湿联动"},
        {10, "温湿度回差联动"},
        {11, "故障锁定联动"},
        {14, "仅新风运行（空调未联动）"},
        {15, "联动延时中"},
        {16, "设备离线但关联室内超温超湿"},
        {17, "设备关机但关联室内超温超湿"},
        {18, "PM2.5 超限/故障联动（新风关机 + 空调开启）"},
        {255, "未知"}},
       {5, 12, 13, 19, 254, 256, 0xFFFF}},
      {"是否精启日", 27, kYesNo, {2, 0xFFFF}},
      {"云平台连接状态", 29, kOnline, {2, 0xFFFF}},
      {"网络类型", 30, {{0, "不启用"}, {1, "CAT1"}, {2, "以太网"}, {3, "双网"}}, {4, 0xFFFF}},
      {"除尘中（聚合）", 39, kYesNo, {2, 0xFFFF}},
      {"除尘时停机", 110, kYesNo, {2, 0xFFFF}},
  };
  // Each unit has its own block of 256 registers: unit 1 starts at 256 and unit 5 at 1280, which
  // puts its third case at 1282.
  for (int unit = 1; unit <= 5; ++unit) {
    const std::string prefix = "新风设备" + std::to_string(unit);
    const int page = 256 * unit;
    cases.push_back({prefix + "已配置", page, kYesNo, {2, 0xFFFF}});
    cases.push_back({prefix + "在线", page + 1, kYesNo, {2, 0xFFFF}});
    cases.push_back({prefix + "型号",
                     page + 2,
                     {{0, "未知"}, {161, "161"}, {162, "162"}},
                     {1, 160, 163, 0xFFFF}});
  }
  // Meters count from 1 but their blocks from 0, so the cases use registers 4099, 4355 and 4611.
  for (int meter = 1; meter <= 3; ++meter) {
    cases.push_back({"电表" + std::to_string(meter) + "在线状态",
                     4096 + 256 * (meter - 1) + 3,
                     kOnline,
                     {2, 0xFFFF}});
  }
  return cases;
}

class ViewTextTables : public test_support::ViewFixture,
                       public ::testing::WithParamInterface<TextTableCase> {
 protected:
  // A failed ASSERT leaves only this helper, so the loops in the test still try the remaining
  // codes; the trace names the code that failed.
  void ExpectText(std::uint16_t code, const char* text) {
    SCOPED_TRACE(code);
    SetRegister(GetParam().reg, code);
    const Json::Value& member = RoundAndView()[GetParam().label];
    ASSERT_TRUE(member.isString()) << member.toStyledString();
    EXPECT_EQ(member.asString(), text);
  }
};

TEST_P(ViewTextTables, EveryCodeShowsItsTextAndOthersShowInvalid) {
  for (const auto& [code, text] : GetParam().rows) ExpectText(code, text);
  for (std::uint16_t code : GetParam().lacking) ExpectText(code, "无效值");
}

INSTANTIATE_TEST_SUITE_P(Members, ViewTextTables, ::testing::ValuesIn(TextTableCases()),
                         [](const ::testing::TestParamInfo<TextTableCase>& info) {
                           // Test names must be unique and should be ASCII, which the labels are
                           // not. Two cases on the same register would therefore clash.
                           return "Register" + std::to_string(info.param.reg);
                         });

}  // namespace

/*
 * Checks how alarm bits in the board's registers appear in the view: as a text under the flag's
 * label and as a bool under the same label in "AlertArray". The tests write registers, run a round
 * with RoundAndView and compare every row of kBoardAlarmBits with a predicate, so a flag that
 * wrongly follows another bit is caught too. Registers keep their values between rounds, so a loop
 * has to clear them before each new target.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "support/alarm_bits.hpp"
#include "support/view_fixture.hpp"

using test_support::AlarmBit;
using test_support::kBoardAlarmBits;

namespace {

class ViewAlarmFlags : public test_support::ViewFixture {
 protected:
  void ClearAlarmRegisters() {
    for (const AlarmBit& a : kBoardAlarmBits) SetRegister(a.reg, 0);
  }

  // Every flag shows its expected state, as text and as an "AlertArray" bool.
  template <class Present>
  void ExpectFlags(const Json::Value& view, Present present) {
    const Json::Value& alerts = view["AlertArray"];
    ASSERT_TRUE(alerts.isObject());
    for (const AlarmBit& a : kBoardAlarmBits) {
      const bool expected = present(a);
      EXPECT_EQ(view[a.label].asString(), expected ? "告警" : "正常") << a.label;
      ASSERT_TRUE(alerts[a.label].isBool()) << a.label;
      EXPECT_EQ(alerts[a.label].asBool(), expected) << a.label;
    }
  }
};

TEST_F(ViewAlarmFlags, EachFlagFollowsOnlyItsOwnBit) {
  for (const AlarmBit& target : kBoardAlarmBits) {
    SCOPED_TRACE(target.label);
    ClearAlarmRegisters();
    SetRegister(target.reg, static_cast<std::uint16_t>(1U << target.bit));
    // Rows are told apart by address, which works because ExpectFlags passes references into the
    // same table.
    ExpectFlags(RoundAndView(), [&](const AlarmBit& a) { return &a == &target; });

    // Every other bit of the register set: only the flags beside it show.
    SetRegister(target.reg, static_cast<std::uint16_t>(~(1U << target.bit)));
    // For a target at bit 2 the register now holds 0xFFFB. The other alarm registers are still
    // zero from the clearing above.
    ExpectFlags(RoundAndView(),
                [&](const AlarmBit& a) { return a.reg == target.reg && &a != &target; });
  }
}

TEST_F(ViewAlarmFlags, BitsWithoutAnAlarmChangeNoFlag) {
  SetRegister(17, 0xC000 | 0x1E00 | 0x0008);
  SetRegister(18, 0xC000 | 0x01E0 | 0x0001);
  SetRegister(41, 0xFFE0);
  const Json::Value& view = RoundAndView();
  ExpectFlags(view, [](const AlarmBit&) { return false; });
  // 0xFFE0 is 65504: the bitmap member shows the whole register, including bits that have no flag.
  EXPECT_EQ(view["滤棉寿命用尽板号位图"].asDouble(), 65504.0);
}

TEST_F(ViewAlarmFlags, AlertArrayHoldsExactlyTheFlags) {
  const Json::Value& alerts = RoundAndView()["AlertArray"];
  ASSERT_TRUE(alerts.isObject());
  std::set<std::string> expected;
  for (const AlarmBit& a : kBoardAlarmBits) expected.insert(a.label);
  const Json::Value::Members names = alerts.getMemberNames();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  // The set comparison would still pass if the table and the view lost the same flag; the fixed
  // count would not.
  EXPECT_EQ(names.size(), 28u);
}

// The unit register that carries the filter-blocked bit also carries the four
// switch inputs in bits 0 to 3.
TEST_F(ViewAlarmFlags, UnitSwitchesAndFilterAlarmShareARegisterApart) {
  const char* const switches[] = {"压差开关动作", "微动开关1", "微动开关2", "卷动/霍尔输入"};
  auto unitLabel = [](int unit, const char* suffix) {
    return "新风设备" + std::to_string(unit) + suffix;
  };
  // Unit n keeps these bits in register 256 * n + 3, so 515, 771 and 1027 belong to units 2, 3 and
  // 4. Unit 2 has all four switches on, unit 3 only the filter bit 6, and unit 4 only bit 2, which
  // is switches[2]. Unit 1 is left unwritten.
  SetRegister(515, 0x000F);
  SetRegister(771, 0x0040);
  SetRegister(1027, 0x0004);
  const Json::Value& view = RoundAndView();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(view[unitLabel(2, switches[i])].asString(), "动作") << switches[i];
    EXPECT_EQ(view[unitLabel(3, switches[i])].asString(), "未动作") << switches[i];
    EXPECT_EQ(view[unitLabel(4, switches[i])].asString(), i == 2 ? "动作" : "未动作")
        << switches[i];
    EXPECT_EQ(view[unitLabel(1, switches[i])].asString(), "未动作") << switches[i];
  }
  EXPECT_EQ(view["新风设备2滤网堵塞告警"].asString(), "正常");
  EXPECT_EQ(view["新风设备3滤网堵塞告警"].asString(), "告警");
  EXPECT_TRUE(view["AlertArray"]["新风设备3滤网堵塞告警"].asBool());
  EXPECT_EQ(view["新风设备4滤网堵塞告警"].asString(), "正常");
}

}  // namespace

/*
 * Checks the view as a whole: which members it has, of which kind, from which register, when it is
 * rebuilt and what a rebuild leaves alone. ExpectedMembers is the reference that the structural
 * tests compare with, in both directions. The document lives in the device and is updated in place
 * from round to round, so several tests run two rounds on one device or call GenJsonData directly
 * to see whether it builds anything.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "plugin/host_member.hpp"
#include "support/alarm_bits.hpp"
#include "support/time_zone.hpp"
#include "support/view_fixture.hpp"

namespace {

// kText stands for a JSON string, and the other kinds for a real number that differs only in how
// the register is scaled. kPair takes two registers.
enum class Kind { kText, kCount, kSignedCount, kTenths, kTenthsSingle, kPair };

// A top-level member of the view and, for numbers, the register it shows.
struct Member {
  std::string label;
  Kind kind;
  // For kPair this is the high word, with the low word in the next register. It is not compared
  // for kText, hence -1 for the update time, which has no register.
  int reg;
};

// The board's register list, transcribed apart from the plug-in's tables.
std::vector<Member> ExpectedMembers() {
  std::vector<Member> m = {
      {"运行模式", Kind::kText, 0},
      {"机型类型", Kind::kText, 1},
      {"空调联动模式", Kind::kText, 5},
      {"除尘方式", Kind::kText, 7},
      {"运行状态", Kind::kText, 15},
      {"联动状态", Kind::kText, 16},
      {"室外温度", Kind::kTenths, 19},
      {"室外湿度", Kind::kTenthsSingle, 20},
      {"湿球温度", Kind::kTenths, 21},
      {"室内最高温度", Kind::kTenths, 22},
      {"室内最高湿度", Kind::kTenthsSingle, 23},
      {"新风设备配置台数", Kind::kCount, 25},
      {"新风设备在线台数", Kind::kCount, 26},
      {"是否精启日", Kind::kText, 27},
      {"外部开关使能位图", Kind::kCount, 28},
      {"云平台连接状态", Kind::kText, 29},
      {"网络类型", Kind::kText, 30},
      {"接入电表数量", Kind::kCount, 31},
      {"累计运行时长低16位", Kind::kCount, 32},
      {"累计运行时长高16位", Kind::kCount, 33},
      {"累计运行时长0.1h位", Kind::kCount, 34},
      {"累计联动时长低16位", Kind::kCount, 35},
      {"累计联动时长高16位", Kind::kCount, 36},
      {"累计联动时长0.1h位", Kind::kCount, 37},
      {"除尘中（聚合）", Kind::kText, 39},
      {"机房微压差", Kind::kSignedCount, 40},
      {"滤棉寿命用尽板号位图", Kind::kCount, 41},
      {"PM2.5 实测浓度", Kind::kCount, 42},
      {"更新时间", Kind::kText, -1},
      {"空调联动温度", Kind::kTenths, 96},
      {"空调联动湿度", Kind::kTenths, 97},
      {"温度回差", Kind::kTenths, 98},
      {"湿度回差", Kind::kTenths, 99},
      {"停机温度", Kind::kTenths, 100},
      {"重启温度", Kind::kTenths, 101},
      {"室外条件温度", Kind::kTenths, 102},
      {"低温保护温度", Kind::kTenths, 104},
      {"高温告警温度", Kind::kTenths, 105},
      {"联动切换间隔", Kind::kCount, 106},
      {"机房联动压差", Kind::kSignedCount, 107},
      {"除尘周期", Kind::kCount, 108},
      {"除尘时停机", Kind::kText, 110},
      {"卷轴单次运行次数上限", Kind::kCount, 111},
      {"卷轴脉冲间隔超时", Kind::kCount, 112},
      {"卷轴除尘总次数上限", Kind::kCount, 113},
      {"吸尘单次往复次数上限", Kind::kCount, 114},
      {"吸尘微动开关间隔超时", Kind::kCount, 115},
      {"吸尘除尘总次数上限", Kind::kCount, 116},
      {"除尘执行时间点", Kind::kCount, 117},
      {"室内温湿度探头 1 地址", Kind::kCount, 121},
      {"室内温湿度探头 2 地址", Kind::kCount, 122},
      {"PM2.5 超限阈值", Kind::kCount, 129},
      {"定时开机时间点", Kind::kCount, 130},
      {"定时关机时间点", Kind::kCount, 131},
  };
  for (const test_support::AlarmBit& a : test_support::kBoardAlarmBits) {
    m.push_back({a.label, Kind::kText, a.reg});
  }
  for (int n = 1; n <= 5; ++n) {
    const std::string unit = "新风设备" + std::to_string(n);
    const int b = 256 * n;
    // The three texts share b because the register of a text member is not compared.
    for (const char* suffix : {"已配置", "在线", "型号"})
      m.push_back({unit + suffix, Kind::kText, b});
    for (const char* suffix : {"压差开关动作", "微动开关1", "微动开关2", "卷动/霍尔输入"}) {
      m.push_back({unit + suffix, Kind::kText, b + 3});
    }
    m.push_back({unit + "累计完成除尘次数", Kind::kCount, b + 4});
  }
  for (int n = 1; n <= 3; ++n) {
    const std::string meter = "电表" + std::to_string(n);
    // Meter 3 starts at 4608, which puts its power in 4612 and 4613 and its phase C current in
    // 4618 and 4619.
    const int b = 4096 + 256 * (n - 1);
    m.push_back({meter + "表号第1~2位", Kind::kCount, b});
    m.push_back({meter + "表号第3~4位", Kind::kCount, b + 1});
    m.push_back({meter + "表号第5~6位", Kind::kCount, b + 2});
    m.push_back({meter + "在线状态", Kind::kText, b + 3});
    m.push_back({meter + "有功功率", Kind::kPair, b + 4});
    m.push_back({meter + "A相电流", Kind::kPair, b + 6});
    m.push_back({meter + "B相电流", Kind::kPair, b + 8});
    m.push_back({meter + "C相电流", Kind::kPair, b + 10});
  }
  return m;
}

class ViewDocument : public test_support::ViewFixture {
 protected:
  // Writes only registers inside the block plan; those in the gaps between blocks keep their
  // value. The parameter is a plain function pointer, so a lambda passed here cannot capture.
  void SetEveryPolledRegister(std::uint16_t (*value)(int reg)) {
    for (const acquisition::BlockRow& row : acquisition::kBlockPlan) {
      for (int r = row.firstRegister; r < row.firstRegister + row.count; ++r) {
        SetRegister(r, value(r));
      }
    }
  }

  void ExpectMembersAndKinds(const Json::Value& view) {
    ASSERT_TRUE(view.isObject());
    // 54 listed members, 28 alarm flags, 5 units with 8 members each and 3 meters with 8 each make
    // 146; "AlertArray" is the one on top.
    EXPECT_EQ(view.size(), 147u);
    const std::vector<Member> expected = ExpectedMembers();
    ASSERT_EQ(expected.size(), 146u);
    std::set<std::string> labels{"AlertArray"};
    for (const Member& m : expected) {
      labels.insert(m.label);
      ASSERT_TRUE(view.isMember(m.label)) << m.label;
      if (m.kind == Kind::kText) {
        EXPECT_TRUE(view[m.label].isString()) << m.label;
      } else {
        EXPECT_EQ(view[m.label].type(), Json::realValue) << m.label;
      }
    }
    const Json::Value::Members names = view.getMemberNames();
    // The loop finds missing members and this comparison finds extra ones. With the size check it
    // also shows that the expected labels are distinct.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), labels);
    EXPECT_TRUE(view["AlertArray"].isObject());
    EXPECT_EQ(view["AlertArray"].size(), 28u);
  }
};

TEST_F(ViewDocument, NoRoundNoDocument) {
  // Without a completed round the call must leave the document null, not turn it into an empty
  // object.
  device->GenJsonData();
  EXPECT_TRUE(device->dataView_.isNull());
  EXPECT_TRUE(device->viewStamp_.is_not_a_date_time());
}

// A register value never turns a text member into a number or back.
TEST_F(ViewDocument, EveryMemberHasItsKindWhateverTheBoardHolds) {
  ExpectMembersAndKinds(RoundAndView());
  SetEveryPolledRegister([](int) -> std::uint16_t { return 0xFFFF; });
  // The second round rewrites the document of the first, so a member's kind also has to survive a
  // rebuild.
  ExpectMembersAndKinds(RoundAndView());
}

TEST_F(ViewDocument, EveryNumberShowsItsOwnRegister) {
  // Each register holds its own address, so a member wired to a neighbour
  // shows a wrong number.
  SetEveryPolledRegister([](int reg) { return static_cast<std::uint16_t>(reg); });
  const Json::Value& view = RoundAndView();
  for (const Member& m : ExpectedMembers()) {
    const double r = m.reg;
    double expected = 0;
    switch (m.kind) {
      case Kind::kText: continue;
      case Kind::kCount:
      // The polled addresses lie below 0x8000, so signed and unsigned reading agree here.
      case Kind::kSignedCount: expected = r; break;
      case Kind::kTenths: expected = r / 10.0; break;
      // The division is done in float, as a double quotient would differ in the last digits for
      // values such as 2.3.
      case Kind::kTenthsSingle: expected = static_cast<float>(m.reg) / 10.0F; break;
      // Power of meter 1 at register 4100: (4100 * 65536 + 4101) / 100 = 2687017.01.
      case Kind::kPair: expected = (r * 65536.0 + (r + 1)) / 100.0; break;
    }
    EXPECT_EQ(view[m.label].asDouble(), expected) << m.label;
  }
}

TEST_F(ViewDocument, ARoundIsBuiltOnce) {
  SetRegister(19, 10);
  RoundAndView();
  ASSERT_EQ(device->dataView_["室外温度"].asDouble(), 1.0);
  EXPECT_EQ(device->viewStamp_, LoadHostMember(device->roundTime_));
  EXPECT_EQ(device->viewRound_, device->roundsCompleted_);

  // The record changes without a completed round: a second request shows
  // the round it already shows.
  device->data_.regs[(acquisition::RegisterOffset(19) - 4) / 2] = 20;
  // A rebuild would now show 2.0, as the register word in the record holds 20.
  device->GenJsonData();
  EXPECT_EQ(device->dataView_["室外温度"].asDouble(), 1.0);
}

TEST_F(ViewDocument, ARoundWithinTheSameSecondIsStillBuilt) {
  SetRegister(19, 10);
  RoundAndView();
  const boost::posix_time::ptime first = LoadHostMember(device->roundTime_);
  SetRegister(19, 20);
  const Json::Value& view = RoundAndView();
  // The case proves something only if both rounds carry the same time. The round count then has to
  // tell them apart, as the time cannot.
  ASSERT_EQ(LoadHostMember(device->roundTime_), first);
  EXPECT_EQ(view["室外温度"].asDouble(), 2.0);
  EXPECT_EQ(device->viewRound_, 2u);
}

TEST_F(ViewDocument, MembersOfOtherReadersSurviveAndBuiltMembersAreRewritten) {
  // Labels of other readers, sorting before, between and after the view's.
  Json::Value& view = device->dataView_;
  // Access through the non-const operator[] is enough to create a member holding null. With the
  // third label this makes three foreign members on top of the view's 147.
  view["新风设备1"];
  view["未在板上的标签"];
  view["电表9有功功率"] = 1.5;
  RoundAndView();
  EXPECT_EQ(view.size(), 150u);

  // A reader replaced built members, one under its own copy of the label.
  view.removeMember("运行模式");
  // Assigning to a label that exists keeps the stored key, so the member had to be removed first
  // for this string to become the key.
  view[std::string("运行模式")] = 42;
  view["AlertArray"]["外部急停"] = "x";
  SetRegister(0, 3);
  RoundAndView();
  // Still 150: the built member under the foreign key was overwritten, not added a second time.
  EXPECT_EQ(view.size(), 150u);
  // isMember has to come first, because reading a missing label through the non-const operator[]
  // would add it as null and let isNull pass.
  EXPECT_TRUE(view.isMember("新风设备1") && view["新风设备1"].isNull());
  EXPECT_TRUE(view.isMember("未在板上的标签") && view["未在板上的标签"].isNull());
  EXPECT_EQ(view["电表9有功功率"].asDouble(), 1.5);
  EXPECT_EQ(view["运行模式"].asString(), "关机");
  EXPECT_TRUE(view["AlertArray"]["外部急停"].isBool());
  EXPECT_EQ(view["AlertArray"].size(), 28u);
}

TEST_F(ViewDocument, UpdateTimeIsThePlainDecimalStamp) {
  const test_support::ScopedTimeZone utc("UTC");
  struct Stamp {
    std::time_t at;
    const char* text;
  };
  // The first stamp shows that single digits get no leading zero; the second has two-digit fields
  // and a zero second, which stays a single "0".
  for (const Stamp& s :
       {Stamp{1'715'072'585, "2024-5-7 9:3:5"}, Stamp{1'735'689'540, "2024-12-31 23:59:0"}}) {
    // The clock is set before the round because the text shows the time at which the round
    // completed.
    test_support::VirtualClock::now = s.at;
    EXPECT_EQ(RoundAndView()["更新时间"].asString(), s.text);
  }
}

}  // namespace

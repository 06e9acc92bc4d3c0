// The data view that ventaro-host prints for a simulated board whose
// registers hold known values, checked member by member in every group.
#include <gtest/gtest.h>

#include <set>

#include "support/json_lines.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

// Registers set on top of the simulator's running board; the comments give
// what the view shows for them.
const std::vector<std::string> kBoardSettings = {
    "0=2",          // run mode: ventilation
    "16=18",        // linkage state: PM2.5
    "17=0x2011",    // outdoor sensor fault, emergency stop, motor fault
    "18=0x1000",    // PM2.5 over the limit
    "19=-50",       // outdoor temperature -5.0
    "20=653",       // outdoor humidity, single precision
    "23=0xFFFF",    // highest indoor humidity 6553.5
    "25=5",         // units configured
    "30=3",         // network: both
    "32=65535",     // run time, low 16 bits
    "40=-3",        // room micro-pressure
    "41=0x0011",    // filter cotton used up on units 1 and 5
    "96=265",       // linkage temperature 26.5
    "97=653",       // linkage humidity 65.3, double precision
    "107=0xFFFF",   // room linkage pressure difference -1
    "110=2",        // stop while removing dust: no such value
    "122=5",        // probe 2 address
    "257=2",        // unit 1 online: no such value
    "771=0x004F",   // unit 3: four switches and filter blocked
    "1026=163",     // unit 4: unknown model
    "1284=0xFFFF",  // unit 5 dust removals
    "4099=2",       // meter 1 online: no such value
    "4102=0xFFFF",  // meter 1 phase A current -1.00: high word
    "4103=0xFF9C",  // and low word
    "4356=0x8000",  // meter 2 active power -21474836.48: high word
    "4357=0",       // and low word
    "4611=1",       // meter 3 online
};

struct Member {
  const char* label;
  Json::Value value;  // a text, or a number the view holds as a real
};

const std::vector<Member> kMembers = {
    // general status
    {"运行模式", "通风"},
    {"机型类型", "卷轴"},
    {"运行状态", "通风"},
    {"联动状态", "PM2.5 超限/故障联动（新风关机 + 空调开启）"},
    {"网络类型", "双网"},
    {"云平台连接状态", "在线"},
    {"是否精启日", "否"},
    // alarm flags
    {"室外温湿度传感器故障", "告警"},
    {"新风通讯故障", "正常"},
    {"外部急停", "告警"},
    {"卷轴/吸尘电机故障", "告警"},
    {"PM2.5 超限告警", "告警"},
    {"滤网堵塞告警", "正常"},
    {"新风设备1滤棉寿命已尽告警", "告警"},
    {"新风设备2滤棉寿命已尽告警", "正常"},
    {"新风设备5滤棉寿命已尽告警", "告警"},
    {"新风设备1滤网堵塞告警", "正常"},
    {"新风设备3滤网堵塞告警", "告警"},
    // measurements
    {"室外温度", -5.0},
    {"室外湿度", 65.30000305175781},
    {"湿球温度", 13.9},
    {"室内最高湿度", 6553.5},
    {"机房微压差", -3.0},
    // counts
    {"新风设备配置台数", 5.0},
    {"累计运行时长低16位", 65535.0},
    {"滤棉寿命用尽板号位图", 17.0},
    {"PM2.5 实测浓度", 35.0},
    // setting signals
    {"空调联动温度", 26.5},
    {"空调联动湿度", 65.3},
    {"机房联动压差", -1.0},
    {"除尘时停机", "无效值"},
    {"室内温湿度探头 1 地址", 1.0},
    {"室内温湿度探头 2 地址", 5.0},
    {"PM2.5 超限阈值", 75.0},
    // fresh-air units
    {"新风设备1在线", "无效值"},
    {"新风设备1型号", "161"},
    {"新风设备2型号", "162"},
    {"新风设备4型号", "无效值"},
    {"新风设备2压差开关动作", "未动作"},
    {"新风设备3压差开关动作", "动作"},
    {"新风设备3微动开关1", "动作"},
    {"新风设备3微动开关2", "动作"},
    {"新风设备3卷动/霍尔输入", "动作"},
    {"新风设备1累计完成除尘次数", 42.0},
    {"新风设备5累计完成除尘次数", 65535.0},
    // meters
    {"电表1表号第1~2位", 12.0},
    {"电表1在线状态", "无效值"},
    {"电表1有功功率", 520.0},
    {"电表1A相电流", -1.0},
    {"电表1B相电流", 6.75},
    {"电表2有功功率", -21474836.48},
    {"电表3在线状态", "在线"},
};

const std::vector<std::pair<const char*, bool>> kAlertArray = {
    {"室外温湿度传感器故障", true},
    {"新风通讯故障", false},
    {"外部急停", true},
    {"卷轴/吸尘电机故障", true},
    {"PM2.5 超限告警", true},
    {"PM2.5 传感器通讯故障", false},
    {"新风设备1滤棉寿命已尽告警", true},
    {"新风设备2滤棉寿命已尽告警", false},
    {"新风设备5滤棉寿命已尽告警", true},
    {"新风设备3滤网堵塞告警", true},
    {"新风设备4滤网堵塞告警", false},
};

int HexByte(const std::string& hex, std::size_t offset) {
  return std::stoi(hex.substr(2 * offset, 2), nullptr, 16);
}

// "更新时间" as the record's time stamp gives it: plain decimal numbers.
std::string UpdateTimeOf(const std::string& recordHex) {
  constexpr std::size_t kStamp = 236;
  const int year = HexByte(recordHex, kStamp) | HexByte(recordHex, kStamp + 1) << 8;
  return std::to_string(year) + "-" + std::to_string(HexByte(recordHex, kStamp + 2)) + "-" +
         std::to_string(HexByte(recordHex, kStamp + 3)) + " " +
         std::to_string(HexByte(recordHex, kStamp + 4)) + ":" +
         std::to_string(HexByte(recordHex, kStamp + 5)) + ":" +
         std::to_string(HexByte(recordHex, kStamp + 6));
}

class DataViewOfTheBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> simArgs{"--tcp", "127.0.0.1:0"};
    for (const std::string& setting : kBoardSettings)
      simArgs.insert(simArgs.end(), {"--set", setting});
    sim = std::make_unique<Simulator>(dir, simArgs);
    ASSERT_TRUE(sim->Ready()) << ReadFile(dir.File("sim.err"));
    run = RunHarness(dir, {"--tcp", sim->Address(), "--rounds", "1", "--interval", "0", "--view"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    Json::Value wrapper;
    ASSERT_TRUE(ParseJsonLine(lines[0], wrapper)) << lines[0];
    EXPECT_TRUE(IsLocalIsoTime(wrapper["time"].asString())) << lines[0];
    view = wrapper["view"];
    ASSERT_TRUE(view.isObject()) << lines[0];
  }

  ScratchDir dir;
  std::unique_ptr<Simulator> sim;
  HarnessRun run;
  Json::Value view;
};

TEST_F(DataViewOfTheBoard, ShowsEachGroupDecodedMemberByMember) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.label);
    ASSERT_TRUE(view.isMember(m.label));
    const Json::Value& shown = view[m.label];
    if (m.value.isString()) {
      EXPECT_EQ(shown.type(), Json::stringValue);
      EXPECT_EQ(shown.asString(), m.value.asString());
    } else {
      EXPECT_EQ(shown.type(), Json::realValue);
      // The harness writes the humidities the board computes in single
      // precision as the float they are.
      const bool single =
          m.label == std::string("室外湿度") || m.label == std::string("室内最高湿度");
      if (single) {
        EXPECT_EQ(static_cast<float>(shown.asDouble()), static_cast<float>(m.value.asDouble()));
      } else {
        EXPECT_EQ(shown.asDouble(), m.value.asDouble());
      }
    }
  }
  const Json::Value& alerts = view["AlertArray"];
  ASSERT_TRUE(alerts.isObject());
  for (const auto& [label, raised] : kAlertArray) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(alerts.isMember(label));
    EXPECT_EQ(alerts[label].type(), Json::booleanValue);
    EXPECT_EQ(alerts[label].asBool(), raised);
  }
}

TEST_F(DataViewOfTheBoard, Has147MembersOfFixedKindsAndTheRoundsUpdateTime) {
  EXPECT_EQ(view.size(), 147u);
  // Every alarm flag shows twice: as text at the top and as a bool in
  // "AlertArray", under the same label.
  std::set<std::string> flagLabels;
  for (const std::string& label : view.getMemberNames()) {
    const Json::Value& member = view[label];
    if (label == "AlertArray") continue;
    EXPECT_TRUE(member.type() == Json::stringValue || member.type() == Json::realValue) << label;
    if (member.isString() && (member.asString() == "正常" || member.asString() == "告警")) {
      flagLabels.insert(label);
    }
  }
  const Json::Value& alerts = view["AlertArray"];
  ASSERT_TRUE(alerts.isObject());
  EXPECT_EQ(alerts.size(), 28u);
  std::set<std::string> alertLabels;
  for (const std::string& label : alerts.getMemberNames()) {
    EXPECT_EQ(alerts[label].type(), Json::booleanValue) << label;
    EXPECT_EQ(alerts[label].asBool(), view[label].asString() == "告警") << label;
    alertLabels.insert(label);
  }
  EXPECT_EQ(alertLabels, flagLabels);

  const auto handed = CallsNamed(run.trace, "SendSP");
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(view["更新时间"].asString(), UpdateTimeOf(handed[0]["args"][1].asString()));
}

}  // namespace
}  // namespace e2e

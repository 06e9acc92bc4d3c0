#pragma once
#include <array>
#include <cstdint>

#include "acquisition/block_plan.hpp"
#include "acquisition/data_record.hpp"

// One alarm bit of the board. The label names the alarm towards the host's
// alarm engine and is also its key in the data view.
struct AlarmRule {
  constexpr AlarmRule(const char* label, int reg, int bit)
      : label(label), reg(reg), offset(acquisition::RegisterOffset(reg)), bit(bit) {}

  const char* label;
  int reg;
  int offset;  // record offset of reg
  int bit;     // 1 means the alarm is present
};

// The board's alarm bits, in the order they are reported. The units' filter
// blocked bit sits in the fourth register of each unit page.
inline constexpr std::array<AlarmRule, 28> kAlarmRules = {{
    {"室外温湿度传感器故障", 17, 0},
    {"新风通讯故障", 17, 1},
    {"室内温湿度传感器故障", 17, 2},
    {"外部急停", 17, 4},
    {"外部消防", 17, 5},
    {"外部烟感", 17, 6},
    {"外部水浸", 17, 7},
    {"外部联动", 17, 8},
    {"卷轴/吸尘电机故障", 17, 13},
    {"室内超温告警", 18, 1},
    {"室内超湿告警", 18, 2},
    {"室外温湿度超限告警", 18, 3},
    {"室内高温告警", 18, 4},
    {"滤网堵塞告警", 18, 9},
    {"机房负压告警", 18, 10},
    {"滤棉寿命已尽", 18, 11},
    {"PM2.5 超限告警", 18, 12},
    {"PM2.5 传感器通讯故障", 18, 13},
    {"新风设备1滤棉寿命已尽告警", 41, 0},
    {"新风设备2滤棉寿命已尽告警", 41, 1},
    {"新风设备3滤棉寿命已尽告警", 41, 2},
    {"新风设备4滤棉寿命已尽告警", 41, 3},
    {"新风设备5滤棉寿命已尽告警", 41, 4},
    {"新风设备1滤网堵塞告警", 259, 6},
    {"新风设备2滤网堵塞告警", 515, 6},
    {"新风设备3滤网堵塞告警", 771, 6},
    {"新风设备4滤网堵塞告警", 1027, 6},
    {"新风设备5滤网堵塞告警", 1283, 6},
}};

constexpr bool AlarmRulesArePolled() {
  for (const AlarmRule& rule : kAlarmRules) {
    if (rule.offset < 0 || rule.bit < 0 || rule.bit > 15) return false;
  }
  return true;
}
static_assert(AlarmRulesArePolled(), "every alarm bit lies in a register the poll round reads");
static_assert(kAlarmRules[0].offset == 16 && kAlarmRules[9].offset == 18 &&
                  kAlarmRules[18].offset == 60 && kAlarmRules[23].offset == 120 &&
                  kAlarmRules[27].offset == 160,
              "alarm registers sit where the stored record keeps them");

inline bool AlarmBitSet(const ventaro_Data_t& record, const AlarmRule& rule) {
  return ((RecordWord(record, rule.offset) >> rule.bit) & 1U) != 0;
}

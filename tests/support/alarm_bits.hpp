#pragma once
#include <array>

namespace test_support {

// The board's alarm bits as its register list gives them, in reporting order;
// kept apart from the plug-in's own table so that a slip in either shows.
struct AlarmBit {
  const char* label;
  int reg;
  int bit;
};

inline const std::array<AlarmBit, 28> kBoardAlarmBits = {{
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

}  // namespace test_support

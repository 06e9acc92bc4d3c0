#pragma once
#include <array>

#include "view/member_rows.hpp"
#include "view/text_tables.hpp"

namespace view {

// General status, measurements and site block, registers 0 to 42, in the
// order the view writes them.
inline constexpr std::array<MemberRow, 31> kGeneralMembers = {{
    {"运行模式", 0, Rule::kText, &kRunModeTexts},
    {"机型类型", 1, Rule::kText, &kMachineTypeTexts},
    {"空调联动模式", 5, Rule::kText, &kLinkageModeTexts},
    {"除尘方式", 7, Rule::kText, &kDustRemovalMethodTexts},
    {"运行状态", 15, Rule::kText, &kRunStateTexts},
    {"联动状态", 16, Rule::kText, &kLinkageStateTexts},
    AlarmFlagsOf(17),
    AlarmFlagsOf(18),
    {"室外温度", 19, Rule::kTenths},
    {"室外湿度", 20, Rule::kTenthsSingle},
    {"湿球温度", 21, Rule::kTenths},
    {"室内最高温度", 22, Rule::kTenths},
    {"室内最高湿度", 23, Rule::kTenthsSingle},
    {"新风设备配置台数", 25, Rule::kCount},
    {"新风设备在线台数", 26, Rule::kCount},
    {"是否精启日", 27, Rule::kText, &kYesNoTexts},
    {"外部开关使能位图", 28, Rule::kCount},
    {"云平台连接状态", 29, Rule::kText, &kOnlineTexts},
    {"网络类型", 30, Rule::kText, &kNetworkTypeTexts},
    {"接入电表数量", 31, Rule::kCount},
    // The cumulative times are shown word by word, as the board keeps them.
    {"累计运行时长低16位", 32, Rule::kCount},
    {"累计运行时长高16位", 33, Rule::kCount},
    {"累计运行时长0.1h位", 34, Rule::kCount},
    {"累计联动时长低16位", 35, Rule::kCount},
    {"累计联动时长高16位", 36, Rule::kCount},
    {"累计联动时长0.1h位", 37, Rule::kCount},
    {"除尘中（聚合）", 39, Rule::kText, &kYesNoTexts},
    {"机房微压差", 40, Rule::kSignedCount},
    // The whole bitmap, then the units' filter-life alarms from its low bits.
    {"滤棉寿命用尽板号位图", 41, Rule::kCount},
    AlarmFlagsOf(41),
    {"PM2.5 实测浓度", 42, Rule::kCount},
}};
static_assert(MembersArePolled(kGeneralMembers), "every general member's register is polled");

}  // namespace view

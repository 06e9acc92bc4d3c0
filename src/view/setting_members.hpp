/*
 * Ties single board registers to labelled view entries, each with the rule that turns its raw word
 * into a value. ViewWalk takes the rows in order, right after the general members. Their number is
 * part of kViewMemberCount, so adding or dropping a row means changing that total too.
 */
#pragma once
#include <array>

#include "view/member_rows.hpp"
#include "view/text_tables.hpp"

namespace view {

// The board's working parameters, registers 96 to 131. The humidity
// set-points are plain tenths, unlike the measured humidities.
inline constexpr std::array<MemberRow, 25> kSettingMembers = {{
    {"空调联动温度", 96, Rule::kTenths},
    {"空调联动湿度", 97, Rule::kTenths},
    {"温度回差", 98, Rule::kTenths},
    {"湿度回差", 99, Rule::kTenths},
    {"停机温度", 100, Rule::kTenths},
    {"重启温度", 101, Rule::kTenths},
    {"室外条件温度", 102, Rule::kTenths},
    {"低温保护温度", 104, Rule::kTenths},
    {"高温告警温度", 105, Rule::kTenths},
    {"联动切换间隔", 106, Rule::kCount},
    {"机房联动压差", 107, Rule::kSignedCount},
    {"除尘周期", 108, Rule::kCount},
    {"除尘时停机", 110, Rule::kText, &kYesNoTexts},
    {"卷轴单次运行次数上限", 111, Rule::kCount},
    {"卷轴脉冲间隔超时", 112, Rule::kCount},
    {"卷轴除尘总次数上限", 113, Rule::kCount},
    {"吸尘单次往复次数上限", 114, Rule::kCount},
    {"吸尘微动开关间隔超时", 115, Rule::kCount},
    {"吸尘除尘总次数上限", 116, Rule::kCount},
    {"除尘执行时间点", 117, Rule::kCount},
    {"室内温湿度探头 1 地址", 121, Rule::kCount},
    {"室内温湿度探头 2 地址", 122, Rule::kCount},
    {"PM2.5 超限阈值", 129, Rule::kCount},
    {"定时开机时间点", 130, Rule::kCount},
    {"定时关机时间点", 131, Rule::kCount},
}};
// Checked at compile time, so a bad row stops the build. Registers without a row, such as 103 and
// 109, are not looked at.
static_assert(MembersArePolled(kSettingMembers), "every setting's register is polled");

}  // namespace view

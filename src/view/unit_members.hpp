/*
 * Lays one list of register rows over five unit pages, giving each page its own labels, record
 * offset and alarm rows at compile time. ViewWalk goes through them page by page.
 */
#pragma once
#include <array>

#include "view/page_members.hpp"
#include "view/text_tables.hpp"

namespace view {

// The registers each fresh-air unit publishes at the start of its page.
inline constexpr std::array<PageRow, 9> kUnitRows = {{
    {"已配置", 0, Rule::kText, &kYesNoTexts},
    {"在线", 1, Rule::kText, &kYesNoTexts},
    {"型号", 2, Rule::kText, &kUnitModelTexts},
    {"压差开关动作", 3, Rule::kSwitch, nullptr, 0},
    {"微动开关1", 3, Rule::kSwitch, nullptr, 1},
    {"微动开关2", 3, Rule::kSwitch, nullptr, 2},
    {"卷动/霍尔输入", 3, Rule::kSwitch, nullptr, 3},
    {"滤网堵塞告警", 3, Rule::kAlarmFlags},  // bit 6, from the alarm rules
    {"累计完成除尘次数", 4, Rule::kCount},
}};

using UnitPage = Page<kUnitRows.size()>;

inline constexpr char kUnitPrefix[] = "新风设备";
// For unit 2, word 4 is register 512 + 4 = 516, eight bytes past the page's record offset.
inline constexpr std::array<UnitPage, 5> kUnitPages = {{
    MakePage(kUnitPrefix, 1, 256, kUnitRows),
    MakePage(kUnitPrefix, 2, 512, kUnitRows),
    MakePage(kUnitPrefix, 3, 768, kUnitRows),
    MakePage(kUnitPrefix, 4, 1024, kUnitRows),
    MakePage(kUnitPrefix, 5, 1280, kUnitRows),
}};
// Also requires exactly one alarm rule per page, at word 3 and with the identical label, so
// renaming the prefix or that suffix means renaming the rule.
static_assert(PagesArePolled(kUnitPages, kUnitRows), "every unit register is polled");

}  // namespace view

/*
 * Turns the board's numeric codes into the words shown in the data view. Each row array pairs
 * codes with texts, and the table made from it is what member rows point to under Rule::kText.
 * ViewWalk then looks the raw register word up in that table. It wraps the result as a static
 * string without copying, so the texts must outlive every view, as string literals do.
 */
#pragma once
#include "view/decoding_rules.hpp"

namespace view {

// The board's codes of its states and modes. A value without a row shows
// as "无效值".

inline constexpr TextRow kRunModeRows[] = {{0, "自动"}, {2, "通风"}, {3, "关机"}};
inline constexpr TextRow kMachineTypeRows[] = {{0, "常规"}, {1, "卷轴"}, {2, "吸尘"}};
inline constexpr TextRow kLinkageModeRows[] = {{0, "关闭"}, {1, "强制"}, {2, "自动"}};
inline constexpr TextRow kDustRemovalMethodRows[] = {{0, "周期"}, {1, "压差"}};
// Codes 3 and 4 have no row, so a raw 3 gives the fallback text.
inline constexpr TextRow kRunStateRows[] = {
    {0, "离线"}, {1, "关机"}, {2, "待机"}, {5, "通风"}, {6, "除尘中"}};
// The codes have gaps at 5, 12 and 13; 255 has a row of its own and so does not fall back.
inline constexpr TextRow kLinkageStateRows[] = {
    {0, "联动关闭"},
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
    {255, "未知"},
};
inline constexpr TextRow kNetworkTypeRows[] = {
    {0, "不启用"}, {1, "CAT1"}, {2, "以太网"}, {3, "双网"}};
inline constexpr TextRow kYesNoRows[] = {{0, "否"}, {1, "是"}};
// Same codes as kYesNoRows but other words: the meters' online state uses these, the units' uses
// yes and no.
inline constexpr TextRow kOnlineRows[] = {{0, "离线"}, {1, "在线"}};
// Only the two models the board knows are shown by number.
inline constexpr TextRow kUnitModelRows[] = {{0, "未知"}, {161, "161"}, {162, "162"}};

// The tables are constexpr because PagesArePolled reads their count at compile time and rejects an
// empty one.
inline constexpr TextTable kRunModeTexts = MakeTextTable(kRunModeRows);
inline constexpr TextTable kMachineTypeTexts = MakeTextTable(kMachineTypeRows);
inline constexpr TextTable kLinkageModeTexts = MakeTextTable(kLinkageModeRows);
inline constexpr TextTable kDustRemovalMethodTexts = MakeTextTable(kDustRemovalMethodRows);
inline constexpr TextTable kRunStateTexts = MakeTextTable(kRunStateRows);
inline constexpr TextTable kLinkageStateTexts = MakeTextTable(kLinkageStateRows);
inline constexpr TextTable kNetworkTypeTexts = MakeTextTable(kNetworkTypeRows);
inline constexpr TextTable kYesNoTexts = MakeTextTable(kYesNoRows);
inline constexpr TextTable kOnlineTexts = MakeTextTable(kOnlineRows);
inline constexpr TextTable kUnitModelTexts = MakeTextTable(kUnitModelRows);

}  // namespace view

#pragma once
#include <array>

#include "view/page_members.hpp"
#include "view/text_tables.hpp"

namespace view {

// The registers each electricity meter publishes at the start of its page.
// Power and currents are signed 32-bit values, high word first.
inline constexpr std::array<PageRow, 8> kMeterRows = {{
    {"表号第1~2位", 0, Rule::kCount},
    {"表号第3~4位", 1, Rule::kCount},
    {"表号第5~6位", 2, Rule::kCount},
    {"在线状态", 3, Rule::kText, &kOnlineTexts},
    {"有功功率", 4, Rule::kSignedHundredthsPair},
    {"A相电流", 6, Rule::kSignedHundredthsPair},
    {"B相电流", 8, Rule::kSignedHundredthsPair},
    {"C相电流", 10, Rule::kSignedHundredthsPair},
}};

using MeterPage = Page<kMeterRows.size()>;

inline constexpr char kMeterPrefix[] = "电表";
inline constexpr std::array<MeterPage, 3> kMeterPages = {{
    MakePage(kMeterPrefix, 1, 4096, kMeterRows),
    MakePage(kMeterPrefix, 2, 4352, kMeterRows),
    MakePage(kMeterPrefix, 3, 4608, kMeterRows),
}};
static_assert(PagesArePolled(kMeterPages, kMeterRows), "every meter register is polled");

}  // namespace view

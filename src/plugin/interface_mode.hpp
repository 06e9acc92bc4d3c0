#pragma once
#include <cstdint>

// Interface modes a site selects with "b_mode"; every other value loads and
// checks nothing.
inline constexpr std::int32_t kModeDefinitionFile = 1;   // AI signals and alarm ids from ./ini/
inline constexpr std::int32_t kModeThresholdIds = 3;     // composite alarm ids for the host
inline constexpr std::int32_t kModeThresholdTables = 5;  // limits evaluated by the plug-in

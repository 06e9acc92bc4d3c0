#pragma once
#include <map>
#include <string>

#include "plugin/host/qzn_vdevice.hpp"

using AoSettingMap = std::map<std::string, QZNVDevice::BAOSetting>;

// Report settings for analog values, as the site host keeps them per signal:
// a JSON object from signal id to
//   {"absEnabled": true, "absDelta": 0.5, "pctEnabled": false, "pctDelta": 0,
//    "periodEnabled": true, "periodMinutes": 5,
//    "lastReportTime": 0, "lastReportValue": 0}
// Every field may be left out (off, or 0). An unknown field, a field of the
// wrong kind, a repeated key or a number a float cannot hold is refused with
// one line naming the file, so a typing error never passes as "off".
bool ReadAoSettingsFile(const std::string& path, AoSettingMap& settings, std::string& error);

#pragma once
#include <ctime>

#include "plugin/host/qzn_vdevice.hpp"

// Whether a new analog value is due for a report under the host's report
// rule of its signal, at the time now (seconds since the epoch). Changes are
// measured against the last reported value, in single precision with strict
// comparisons, as the host's own report logic does.
bool ReportDue(const QZNVDevice::BAOSetting& rule, float value, std::time_t now);

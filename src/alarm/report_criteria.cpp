#include "alarm/report_criteria.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

// Bound on a period in seconds: far beyond any clock value, small enough that
// adding a 32-bit time stamp cannot overflow.
constexpr double kPeriodLimitSeconds = 9007199254740992.0;  // 2^53

bool AbsoluteChange(const QZNVDevice::BAOSetting& rule, float value) {
  return rule.absEnabled && (rule.lastReportValue + rule.absDelta < value ||
                             rule.lastReportValue - rule.absDelta > value);
}

bool PercentageChange(const QZNVDevice::BAOSetting& rule, float value) {
  if (!rule.pctEnabled) return false;
  const float upper = (100.0f + rule.pctDelta) * rule.lastReportValue / 100.0f;
  const float lower = (100.0f - rule.pctDelta) * rule.lastReportValue / 100.0f;
  return upper < value || lower > value;
}

// The period in whole seconds, rounded down: with whole-second clock values,
// "more than p seconds later" and "more than floor(p) seconds later" agree.
// A NaN period never runs out.
std::optional<std::int64_t> PeriodSeconds(float minutes) {
  const double seconds = std::floor(static_cast<double>(minutes) * 60.0);
  if (std::isnan(seconds)) return std::nullopt;
  return static_cast<std::int64_t>(std::clamp(seconds, -kPeriodLimitSeconds, kPeriodLimitSeconds));
}

// Counted in whole seconds: a float has only a 128-second grain at present-day
// clock values.
bool PeriodElapsed(const QZNVDevice::BAOSetting& rule, std::time_t now) {
  if (!rule.periodEnabled) return false;
  const std::optional<std::int64_t> period = PeriodSeconds(rule.periodMinutes);
  return period &&
         static_cast<std::int64_t>(now) > static_cast<std::int64_t>(rule.lastReportTime) + *period;
}

}  // namespace

bool ReportDue(const QZNVDevice::BAOSetting& rule, float value, std::time_t now) {
  return AbsoluteChange(rule, value) || PercentageChange(rule, value) || PeriodElapsed(rule, now);
}

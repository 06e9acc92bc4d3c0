#include <cstdint>

#include "alarm/report_criteria.hpp"
#include "plugin/device_clock.hpp"
#include "plugin/ventaro_base.hpp"

// A signal without a report rule of its own starts from a copy of the rule
// the host keeps under fallbackId, so the signal's last-report state never
// overwrites that shared rule.
template <class Data, class Protocol, int SpNumber>
bool UniDataDevice<Data, Protocol, SpNumber>::CheckAOReport(const std::string& fallbackId,
                                                            const std::string& signalId,
                                                            float value) {
  auto& rules = this->aoSettingMap_;
  if (rules.empty()) return false;
  auto own = rules.find(signalId);
  if (own == rules.end()) {
    const auto fallback = rules.find(fallbackId);
    if (fallback == rules.end()) return false;
    own = rules.emplace(signalId, fallback->second).first;
  }
  QZNVDevice::BAOSetting& rule = own->second;
  const std::time_t now = device_clock::Now();
  if (!ReportDue(rule, value, now)) return false;
  rule.lastReportValue = value;
  rule.lastReportTime = static_cast<std::uint32_t>(now);
  this->Protocol::CheckAOReport(signalId, value);
  return true;
}

template bool UniDataDevice<ventaro_Data_t, SPModbus, kVentaroSpNumber>::CheckAOReport(
    const std::string&, const std::string&, float);

#include <array>
#include <cstddef>
#include <string>

#include "alarm/alarm_rules.hpp"
#include "plugin/ventaro.hpp"

namespace {
// The interface mode in which the site's definition file names the host's
// alarm ids for the board's own alarm bits.
constexpr std::int32_t kBuiltinAlarmMode = 1;
constexpr int kBuiltinAlarmLevel = 2;

using AlarmLabels = std::array<std::string, kAlarmRules.size()>;

// The rules run every round; their labels are made into host strings once.
const AlarmLabels& AlarmLabelStrings() {
  static const AlarmLabels labels = [] {
    AlarmLabels made;
    for (std::size_t i = 0; i < kAlarmRules.size(); ++i) made[i] = kAlarmRules[i].label;
    return made;
  }();
  return labels;
}
}  // namespace

// Reports every alarm bit that the site has given an id, with its current
// state; the host tells raised from repeated alarms itself.
void ventaro::RunCheckThreshold() {
  if (b_mode_ != kBuiltinAlarmMode) return;
  const AlarmLabels& labels = AlarmLabelStrings();
  for (std::size_t i = 0; i < kAlarmRules.size(); ++i) {
    const auto found = alarmSignalIdMap_.find(labels[i]);
    if (found == alarmSignalIdMap_.end() || found->second.empty()) continue;
    const std::string id = found->second;
    const unsigned short seq = alarmSeq_++;
    CheckThresholdBool(kBuiltinAlarmLevel, id, id, labels[i], labels[i],
                       AlarmBitSet(data_, kAlarmRules[i]), seq);
  }
}

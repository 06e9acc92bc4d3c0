#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <numeric>
#include <string>

#include "alarm/alarm_rules.hpp"
#include "plugin/interface_mode.hpp"
#include "plugin/ventaro.hpp"

namespace {
constexpr int kBuiltinAlarmLevel = 2;

using AlarmLabels = std::array<std::string, kAlarmRules.size()>;
using RuleRows = std::array<std::size_t, kAlarmRules.size()>;

// The rules run every round; their labels are made into host strings once.
const AlarmLabels& AlarmLabelStrings() {
  static const AlarmLabels labels = [] {
    AlarmLabels made;
    for (std::size_t i = 0; i < kAlarmRules.size(); ++i) made[i] = kAlarmRules[i].label;
    return made;
  }();
  return labels;
}

// The rows in the bytewise order of their labels, the order the definition
// table keeps its keys in.
const RuleRows& RowsByLabel() {
  static const RuleRows rows = [] {
    RuleRows sorted;
    std::iota(sorted.begin(), sorted.end(), 0);
    const AlarmLabels& labels = AlarmLabelStrings();
    std::sort(sorted.begin(), sorted.end(),
              [&labels](std::size_t a, std::size_t b) { return labels[a] < labels[b]; });
    return sorted;
  }();
  return rows;
}

// The site's id of each row, null where it has none: one ordered pass over
// the table costs less than a search per row.
std::array<const std::string*, kAlarmRules.size()> AlarmIds(
    const std::map<std::string, std::string>& table) {
  std::array<const std::string*, kAlarmRules.size()> ids{};
  const AlarmLabels& labels = AlarmLabelStrings();
  auto entry = table.begin();
  for (std::size_t row : RowsByLabel()) {
    while (entry != table.end() && entry->first < labels[row]) ++entry;
    if (entry == table.end()) break;
    if (entry->first == labels[row]) ids[row] = &entry->second;
  }
  return ids;
}
}  // namespace

// Reports every alarm bit that the site has given an id, with its current
// state; the host tells raised from repeated alarms itself. Only the
// definition file of mode 1 names the host's alarm ids for the board's bits.
void ventaro::RunCheckThreshold() {
  if (b_mode_ != kModeDefinitionFile) return;
  const AlarmLabels& labels = AlarmLabelStrings();
  const auto ids = AlarmIds(alarmSignalIdMap_);
  for (std::size_t i = 0; i < kAlarmRules.size(); ++i) {
    if (ids[i] == nullptr || ids[i]->empty()) continue;
    const std::string& id = *ids[i];
    const unsigned short seq = alarmSeq_++;
    CheckThresholdBool(kBuiltinAlarmLevel, id, id, labels[i], labels[i],
                       AlarmBitSet(data_, kAlarmRules[i]), seq);
  }
}

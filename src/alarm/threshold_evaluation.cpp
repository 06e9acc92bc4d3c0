#include <array>
#include <string>

#include "alarm/format_number.hpp"
#include "plugin/ventaro_base.hpp"

namespace {

// How a table's limits are read. An upper table stands for high values, a
// lower one for low values. Both limits are inclusive, so one comparison per
// kind serves both steps: a value that reaches the threshold raises the alarm,
// and a standing alarm clears once the recovery limit reaches the value (the
// value is back at or beyond it on the safe side). A NaN reaches nothing, so
// it neither raises nor clears.
struct LimitKind {
  bool (*reaches)(float value, float limit);
  const char* relation;
};

constexpr std::array<LimitKind, 2> kLimitKinds{{
    {[](float value, float limit) { return value <= limit; }, "低于阈值:"},
    {[](float value, float limit) { return value >= limit; }, "高于阈值:"},
}};

const LimitKind& KindOf(bool isUpper) {
  return kLimitKinds[isUpper ? 1 : 0];
}

bool NextActive(const LimitKind& kind, bool active, float value, float threshold, float recover) {
  return active ? !kind.reaches(recover, value) : kind.reaches(value, threshold);
}

}  // namespace

// Reports every entry whose label carries a number in the data view, each
// round, with its state after the hysteresis step; the host turns the stream
// of states into alarm events.
template <class Data, class Protocol, int SpNumber>
void UniDataDevice<Data, Protocol, SpNumber>::CheckSignalThresholdMap(ThresholdTable& table,
                                                                      bool isUpper) {
  if (!dataView_.isObject()) return;
  const LimitKind& kind = KindOf(isUpper);
  for (auto& [label, entry] : table) {
    const Json::Value* member = dataView_.find(label.data(), label.data() + label.size());
    if (member == nullptr || !member->isNumeric()) continue;
    const float value = member->asFloat();
    auto& [alarmId, threshold, recover, active, level] = entry;
    active = NextActive(kind, active, value, threshold, recover);
    const std::string valueText = formatNumber(value);
    const std::string message =
        active ? "当前值" + valueText + kind.relation + formatNumber(threshold) : std::string();
    this->CheckThresholdBool(level, label, alarmId, valueText, message, active, 1);
  }
}

template void UniDataDevice<ventaro_Data_t, SPModbus, kVentaroSpNumber>::CheckSignalThresholdMap(
    ThresholdTable&, bool);

#include <array>
#include <mutex>
#include <optional>
#include <string>

#include "alarm/ordered_members.hpp"
#include "alarm/threshold_signal_id.hpp"
#include "alarm/utf8_text.hpp"
#include "plugin/interface_mode.hpp"
#include "plugin/ventaro_base.hpp"

namespace {

// The view member of a configured label. A label the view lacks is added to
// it as null, so the view lists every configured signal; but not a label
// that is malformed UTF-8 (a definition file saved in another encoding, a
// damaged byte): the view's JSON text would show it under the name of
// another member, and the host would take that member's value for null.
const Json::Value* MemberFor(OrderedMembers& members, Json::Value& view, const std::string& label) {
  if (const Json::Value* member = members.Find(label)) return member;
  return IsWellFormedUtf8(label) ? &view[label] : nullptr;
}

// Mode 5: the site's own limits, upper tables before lower ones.
template <class Device>
struct TableRun {
  ThresholdTable Device::*table;
  bool isUpper;
};

template <class Device>
constexpr std::array<TableRun<Device>, 4> kTableRuns{{
    {&Device::upThresholdMap_, true},
    {&Device::up2ThresholdMap_, true},
    {&Device::lowThresholdMap_, false},
    {&Device::low2ThresholdMap_, false},
}};

}  // namespace

// Mode 1: every configured analog signal that the view shows as a number
// goes through the host's threshold check and the report check. A text,
// object or array under an analog label is a mismatch between the
// definition file and the board; it is skipped like a missing value so the
// round still reaches the history. aiSignalMap_ keeps its labels in bytewise
// order, the order the view's members are found in.
template <class Data, class Protocol, int SpNumber>
void UniDataDevice<Data, Protocol, SpNumber>::CheckAnalogSignals() {
  this->GenJsonData();
  const std::lock_guard<std::mutex> lock(viewMutex_);
  // The walk may add members to the view; a text kept from before would
  // lack them.
  viewText_.clear();
  OrderedMembers view(dataView_, aiSignalMap_.size());
  for (const auto& [label, signal] : aiSignalMap_) {
    const auto& [signalId, signalName] = signal;
    const Json::Value* member = MemberFor(view, dataView_, label);
    if (member == nullptr || !member->isNumeric()) continue;
    const float value = member->asFloat();
    // An id too short for the threshold id gets no threshold check, but its
    // own report settings still hold; it has no other rule to fall back on.
    const std::optional<std::string> thresholdId = ThresholdSignalId(signalId);
    if (thresholdId) this->CheckThreshold(*thresholdId, signalName, value, 1);
    CheckAOReport(thresholdId.value_or(signalId), signalId, value);
  }
}

template <class Data, class Protocol, int SpNumber>
void UniDataDevice<Data, Protocol, SpNumber>::CheckThresholdTables() {
  this->GenJsonData();
  const std::lock_guard<std::mutex> lock(viewMutex_);
  for (const TableRun<UniDataDevice>& run : kTableRuns<UniDataDevice>) {
    CheckSignalThresholdMap(this->*run.table, run.isUpper);
  }
}

template <class Data, class Protocol, int SpNumber>
void UniDataDevice<Data, Protocol, SpNumber>::RunModeChecks() {
  switch (b_mode_) {
    case kModeDefinitionFile: CheckAnalogSignals(); break;
    case kModeThresholdTables: CheckThresholdTables(); break;
    default: break;
  }
}

template <class Data, class Protocol, int SpNumber>
std::size_t UniDataDevice<Data, Protocol, SpNumber>::ChecksOfARound() const {
  std::size_t checks = 0;
  switch (b_mode_) {
    case kModeDefinitionFile: checks = alarmSignalIdMap_.size() + aiSignalMap_.size(); break;
    case kModeThresholdTables:
      for (const TableRun<UniDataDevice>& run : kTableRuns<UniDataDevice>) {
        checks += (this->*run.table).size();
      }
      break;
    default: break;
  }
  return checks;
}

template void UniDataDevice<ventaro_Data_t, SPModbus, kVentaroSpNumber>::RunModeChecks();
template std::size_t UniDataDevice<ventaro_Data_t, SPModbus, kVentaroSpNumber>::ChecksOfARound()
    const;

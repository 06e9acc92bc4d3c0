#include <array>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/clock.hpp"
#include "plugin/ventaro_base.hpp"
#include "view/ordered_members.hpp"
#include "view/utf8_text.hpp"

namespace {

// Interface modes with checks of their own at the end of a round; the site
// selects one in its settings.
constexpr int kModeAnalogSignals = 1;
constexpr int kModeThresholdTables = 5;

// The host files the threshold check of an analog signal under a sibling of
// the signal's id: the same id with these characters replaced.
struct IdReplacement {
  std::size_t position;
  char character;
};
constexpr std::array<IdReplacement, 2> kThresholdIdReplacements{{{3, '6'}, {8, '1'}}};

// None for an id too short to carry both characters; such a signal is left
// unchecked rather than filed under a wrong id.
std::optional<std::string> ThresholdSignalId(const std::string& signalId) {
  std::string derived = signalId;
  for (const IdReplacement& r : kThresholdIdReplacements) {
    if (r.position >= derived.size()) return std::nullopt;
    derived[r.position] = r.character;
  }
  return derived;
}

// The view member of a configured label. A label the view lacks is added to
// it as null, so the view lists every configured signal; but not a label
// that is malformed UTF-8 (a definition file saved in another encoding, a
// damaged byte): the view's JSON text would show it under the name of
// another member, and the host would take that member's value for null.
const Json::Value* MemberFor(OrderedMembers& members, Json::Value& view, const std::string& label) {
  if (const Json::Value* member = members.Find(label)) return member;
  return IsWellFormedUtf8(label) ? &view[label] : nullptr;
}

// Mode 1: every configured analog signal that the view shows as a number
// goes through the host's threshold check and the report check. A text,
// object or array under an analog label is a mismatch between the
// definition file and the board; it is skipped like a missing value so the
// round still reaches the history. aiSignalMap_ keeps its labels in bytewise
// order, the order the view's members are found in.
template <class Device>
void CheckAnalogSignals(Device& device) {
  device.GenJsonData();
  const std::lock_guard<std::mutex> lock(device.viewMutex_);
  OrderedMembers view(device.dataView_, device.aiSignalMap_.size());
  for (const auto& [label, signal] : device.aiSignalMap_) {
    const auto& [signalId, signalName] = signal;
    const Json::Value* member = MemberFor(view, device.dataView_, label);
    if (member == nullptr || !member->isNumeric()) continue;
    const std::optional<std::string> thresholdId = ThresholdSignalId(signalId);
    if (!thresholdId) continue;
    const float value = member->asFloat();
    device.CheckThreshold(*thresholdId, signalName, value, 1);
    device.CheckAOReport(*thresholdId, signalId, value);
  }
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

template <class Device>
void CheckThresholdTables(Device& device) {
  device.GenJsonData();
  const std::lock_guard<std::mutex> lock(device.viewMutex_);
  for (const TableRun<Device>& run : kTableRuns<Device>) {
    device.CheckSignalThresholdMap(device.*run.table, run.isUpper);
  }
}

// At most the number of rules the host queues in a round: one per check.
template <class Device>
std::size_t ChecksOfARound(const Device& device) {
  std::size_t checks = 0;
  switch (device.b_mode_) {
    case kModeAnalogSignals:
      checks = device.alarmSignalIdMap_.size() + device.aiSignalMap_.size();
      break;
    case kModeThresholdTables:
      for (const TableRun<Device>& run : kTableRuns<Device>) checks += (device.*run.table).size();
      break;
    default: break;
  }
  return checks;
}

}  // namespace

template <class Data, class Protocol, int SpNumber>
void UniDataDevice<Data, Protocol, SpNumber>::RoundDone() {
  // Value queries on other host threads read dataValid_ and then roundTime_:
  // the time goes in first, so valid data never shows without its time and
  // the first round is not taken for a timed-out one. The data counts as
  // valid even when the clock has no local time for the round.
  boost::posix_time::ptime now;
  try {
    now = device_clock::LocalNow();
  } catch (...) {
    this->dataValid_.store(true);
    throw;
  }
  this->roundTime_.store(now);
  this->dataValid_.store(true);
  ++roundsCompleted_;
  data_.stamp = get_ttime(now);
  this->SendSP(SpNumber, RecordBytes(), kRecordSize, false);
  this->Reset();
  this->alarmFlag_ = false;
  this->alarmSeq_ = 1;
  // The rule queue takes its room once per round and gives it back at the
  // end: between rounds a device holds none, and a host polls many.
  this->ruleValues_.reserve(this->ruleValues_.size() + ChecksOfARound(*this));
  this->RunCheckThreshold();
  switch (b_mode_) {
    case kModeAnalogSignals: CheckAnalogSignals(*this); break;
    case kModeThresholdTables: CheckThresholdTables(*this); break;
    default: break;
  }
  std::cout << "rvSize is " << this->ruleValues_.size() << '\n' << std::flush;
  this->alarmFlag_ = this->DoBatchCheckThreshold(this->ruleValues_) || this->alarmFlag_;
  this->SaveDeviceHistory(RecordBytes(), kRecordSize);
  std::vector<rule_value>().swap(this->ruleValues_);
}

template void VentaroBase::RoundDone();

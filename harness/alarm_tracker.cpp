/*
 * Decodes threshold and analog report calls into plain structs and reduces repeated alarm states
 * to changes. The readers return nullopt for a call of another name or with an argument missing or
 * of the wrong kind, so a caller can try them in turn. AlarmTracker keeps the last state per alarm
 * id.
 */
#include "alarm_tracker.hpp"

namespace {

// The argument at i when the call has it and it is of kind T.
template <class T>
const T* ArgAt(const vhost::HostCall& call, std::size_t i) {
  return i < call.args.size() ? std::get_if<T>(&call.args[i]) : nullptr;
}

}  // namespace

std::optional<AlarmReport> ReadAlarmReport(const vhost::HostCall& call) {
  if (call.name != vhost::call_name::kCheckThresholdBool) return std::nullopt;
  const auto* level = ArgAt<std::int64_t>(call, 0);
  const auto* first = ArgAt<std::string>(call, 1);
  const auto* id = ArgAt<std::string>(call, 2);
  const auto* second = ArgAt<std::string>(call, 3);
  const auto* third = ArgAt<std::string>(call, 4);
  const auto* alarm = ArgAt<bool>(call, 5);
  // The seventh argument, the sequence number, is not looked at, so a call without it is still
  // read.
  if (!level || !first || !id || !second || !third || !alarm) return std::nullopt;

  AlarmReport report;
  report.level = static_cast<int>(*level);
  report.id = *id;
  report.alarm = *alarm;
  report.message = *third;
  const bool builtIn = *first == *id && *second == *third;
  if (builtIn) {
    report.label = *second;
    report.value = *alarm ? "1" : "0";
  } else {
    report.label = *first;
    report.value = *second;
  }
  return report;
}

std::optional<ValueReport> ReadValueReport(const vhost::HostCall& call) {
  if (call.name != vhost::call_name::kCheckAOReport) return std::nullopt;
  const auto* signalId = ArgAt<std::string>(call, 0);
  const auto* value = ArgAt<float>(call, 1);
  if (!signalId || !value) return std::nullopt;
  return ValueReport{*signalId, *value};
}

std::optional<AlarmEvent> AlarmTracker::Update(const AlarmReport& report) {
  // An alarm not seen before counts as not in alarm.
  bool& inAlarm = inAlarm_[report.id];
  // For states false, true, true, false the results are nothing, Raise, nothing, Clear.
  if (inAlarm == report.alarm) return std::nullopt;
  inAlarm = report.alarm;
  return AlarmEvent{report.alarm ? AlarmEvent::Kind::Raise : AlarmEvent::Kind::Clear, report};
}

bool AlarmTracker::InAlarm(const std::string& id) const {
  // Looks up with find, as operator[] would add an entry and cannot be used in a const method.
  const auto it = inAlarm_.find(id);
  return it != inAlarm_.end() && it->second;
}

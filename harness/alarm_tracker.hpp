#pragma once
#include <map>
#include <optional>
#include <string>

#include "vhost/host_call.hpp"

// One alarm state as the device reports it through CheckThresholdBool.
//
// The device uses two argument shapes (level, a, id, b, c, state, seq):
// - built-in alarm bits: a is the id and b and c are both the alarm's label;
// - threshold limits: a is the data-view label, b the value as text and c
//   the message (empty while no alarm stands).
// A report is read as a built-in one when a equals the id and b equals c.
// A threshold report never meets both: its value text is a number and its
// message is empty or starts with "当前值". So the label is b for a built-in
// report and a otherwise, even where a site gives a limit an id equal to its
// label. A built-in report has no value of its own; its value is the alarm
// bit, "1" or "0".
struct AlarmReport {
  int level = 0;
  std::string label;
  std::string id;
  std::string value;
  std::string message;
  bool alarm = false;
};

// The report a CheckThresholdBool call carries; nullopt for other calls.
std::optional<AlarmReport> ReadAlarmReport(const vhost::HostCall& call);

// An analog value the device reports through CheckAOReport.
struct ValueReport {
  std::string signalId;
  float value = 0;
};

// The report a CheckAOReport call carries; nullopt for other calls.
std::optional<ValueReport> ReadValueReport(const vhost::HostCall& call);

struct AlarmEvent {
  enum class Kind { Raise, Clear };
  Kind kind;
  AlarmReport report;
};

// The host's alarm states, keyed by alarm id. The device reports every
// configured alarm in every round; only a change of state is an event. The
// first report of an alarm that is not in alarm raises nothing, so it is no
// event either.
class AlarmTracker {
 public:
  std::optional<AlarmEvent> Update(const AlarmReport& report);
  bool InAlarm(const std::string& id) const;

 private:
  std::map<std::string, bool> inAlarm_;
};

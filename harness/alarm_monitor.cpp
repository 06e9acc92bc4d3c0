#include "alarm_monitor.hpp"

#include "json_text.hpp"

std::string FormatAlarmEvent(const AlarmEvent& event) {
  const AlarmReport& r = event.report;
  const char* kind = event.kind == AlarmEvent::Kind::Raise ? "raise" : "clear";
  return std::string("{\"event\":\"") + kind + "\",\"label\":" + JsonString(r.label) +
         ",\"id\":" + JsonString(r.id) + ",\"level\":" + std::to_string(r.level) +
         ",\"value\":" + JsonString(r.value) + ",\"message\":" + JsonString(r.message) + "}";
}

std::string FormatValueReport(const std::string& signalId, float value) {
  return "{\"event\":\"report\",\"id\":" + JsonString(signalId) + ",\"value\":" + JsonFloat(value) +
         "}";
}

void AlarmMonitor::OnHostCall(const vhost::HostCall& call) {
  if (const std::optional<AlarmReport> report = ReadAlarmReport(call)) {
    if (const std::optional<AlarmEvent> event = tracker_.Update(*report)) {
      Print(FormatAlarmEvent(*event));
    }
  } else if (const std::optional<ValueReport> value = ReadValueReport(call)) {
    Print(FormatValueReport(value->signalId, value->value));
  }
}

void AlarmMonitor::Print(const std::string& line) const {
  out_.Print(WithMembers(origin_, line));
}

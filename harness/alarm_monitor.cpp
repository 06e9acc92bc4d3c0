/*
 * Turns the host calls a device makes into JSON output lines. A threshold call passes through the
 * tracker, which yields an event only when the alarm state changes; an analog value report is
 * printed each time it comes. Calls made between BeginHistoryLoad and EndHistoryLoad update the
 * same tracker, so later live reports are compared with the state from history. AfterRound then
 * settles what history left open, so it must run after the round's calls have been delivered.
 */
#include "alarm_monitor.hpp"

#include "json_text.hpp"
#include "local_time.hpp"

std::string FormatAlarmEvent(const char* kind, const AlarmReport& r) {
  return std::string("{\"event\":\"") + kind + "\",\"label\":" + JsonString(r.label) +
         ",\"id\":" + JsonString(r.id) + ",\"level\":" + std::to_string(r.level) +
         ",\"value\":" + JsonString(r.value) + ",\"message\":" + JsonString(r.message) + "}";
}

std::string FormatAlarmEvent(const AlarmEvent& event) {
  return FormatAlarmEvent(event.kind == AlarmEvent::Kind::Raise ? "raise" : "clear", event.report);
}

std::string FormatValueReport(const std::string& signalId, const std::string* label, float value) {
  return "{\"event\":\"report\",\"label\":" + (label == nullptr ? "null" : JsonString(*label)) +
         ",\"id\":" + JsonString(signalId) + ",\"value\":" + JsonFloat(value) + "}";
}

AlarmMonitor::AlarmMonitor(LinePrinter& out, std::vector<LineMember> origin, Clock now)
    : out_(out), origin_(std::move(origin)), now_(std::move(now)) {
  if (!now_) now_ = [] { return IsoLocalTimeNow(); };
}

void AlarmMonitor::OnHostCall(const vhost::HostCall& call) {
  if (const std::optional<AlarmReport> report = ReadAlarmReport(call)) {
    const std::optional<AlarmEvent> event = tracker_.Update(*report);
    if (loadingHistory_) {
      // Kept even when the tracker sees no change, so the entry holds the latest report of the
      // alarm.
      if (report->alarm) stale_[report->id] = *report;
      if (event) {
        std::string line = FormatAlarmEvent(*event);
        // Inserts before the closing brace, so the line stays one JSON object.
        line.insert(line.size() - 1, ",\"stale\":true,\"recorded\":" + JsonString(historyTime_));
        Print(line);
      }
      return;
    }
    const auto stale = stale_.find(report->id);
    if (stale != stale_.end()) {
      if (report->alarm) {
        // Still standing: the tracker gives no event here, and the fresh report waits for the
        // "confirm" line of the next completed round.
        stale->second = *report;
      } else {
        stale_.erase(stale);
      }
    }
    if (event) Print(FormatAlarmEvent(*event));
    return;
  }
  if (const std::optional<ValueReport> value = ReadValueReport(call)) {
    const auto label = labelsById_.find(value->signalId);
    Print(FormatValueReport(value->signalId, label == labelsById_.end() ? nullptr : &label->second,
                            value->value));
  }
}

void AlarmMonitor::BeginHistoryLoad(const std::string& recordTime) {
  loadingHistory_ = true;
  historyTime_ = recordTime;
}

void AlarmMonitor::EndHistoryLoad() {
  loadingHistory_ = false;
}

void AlarmMonitor::AfterRound(bool completed, const std::string& reason) {
  if (completed) {
    // The first completed round prints no "online", and failures before it print no "offline".
    if (everCompleted_ && !online_) Print("{\"event\":\"online\"}");
    everCompleted_ = true;
    online_ = true;
    // The round's reports have cleared every stale state that no longer stands.
    for (const auto& [id, report] : stale_) Print(FormatAlarmEvent("confirm", report));
    stale_.clear();
    return;
  }
  if (online_) Print("{\"event\":\"offline\",\"reason\":" + JsonString(reason) + "}");
  online_ = false;
}

void AlarmMonitor::Print(const std::string& line) const {
  out_.Print(WithMembers(Timed(now_(), origin_), line));
}

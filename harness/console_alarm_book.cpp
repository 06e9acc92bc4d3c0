/*
 * Folds alarm reports into one entry per alarm id: level, value and message are overwritten each
 * time, while the raise and clear times move only when the state changes. byId_ holds indexes into
 * entries_, which stay valid because no entry is ever removed; one mutex guards both.
 */
#include "console_alarm_book.hpp"

#include <ctime>

#include "alarm_tracker.hpp"

void ConsoleAlarmBook::OnHostCall(const vhost::HostCall& call) {
  const std::optional<AlarmReport> report = ReadAlarmReport(call);
  if (!report) return;
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto [it, first] = byId_.emplace(report->id, entries_.size());
  if (first) entries_.push_back({report->id, report->label, 0, false, "", "", 0, 0});
  console::AlarmEntry& entry = entries_[it->second];
  // An alarm first reported clear was never raised: it has no times yet.
  if (report->alarm && !entry.active) entry.raisedAt = now;
  // Both time checks compare with the previous state, so they must come before entry.active is
  // overwritten; a repeated raise keeps its first raisedAt.
  if (!report->alarm && entry.active) entry.clearedAt = now;
  entry.label = report->label;
  entry.level = report->level;
  entry.active = report->alarm;
  entry.value = report->value;
  entry.message = report->message;
}

std::vector<console::AlarmEntry> ConsoleAlarmBook::Entries() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

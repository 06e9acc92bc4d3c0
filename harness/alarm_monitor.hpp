#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "alarm_tracker.hpp"
#include "json_line.hpp"
#include "line_printer.hpp"
#include "vhost/host_call.hpp"

// {"event":"raise","label":"室外温度","id":"T1001","level":2,"value":"31",
// "message":"当前值31高于阈值:30"}; "clear" for a clear, "confirm" for a state
// from history that a live round found still standing.
std::string FormatAlarmEvent(const char* kind, const AlarmReport& report);
std::string FormatAlarmEvent(const AlarmEvent& event);

// {"event":"report","label":"室外温度","id":"T00300000001","value":25.5}: an
// analog value the device reported through CheckAOReport; the label is null
// for an id the definition file does not name.
std::string FormatValueReport(const std::string& signalId, const std::string* label, float value);

// What the host's alarm engine makes of the device's calls: one JSON line,
// with its time, for each raise and each clear, for each analog value
// report, and for the board going offline and online again, on the
// harness's machine-readable output. One monitor per device: alarm ids
// repeat from board to board. In site mode each line names the board, after
// its time.
//
// The states a history record brings back at start are the board's as it was
// then: their lines say "stale":true and the record's time, until the first
// live round confirms ("confirm") or clears them.
class AlarmMonitor : public vhost::HostObserver {
 public:
  using Clock = std::function<std::string()>;
  // now gives the time of each line; the host's local time by default.
  explicit AlarmMonitor(LinePrinter& out, std::vector<LineMember> origin = {}, Clock now = nullptr);

  // Labels of the analog signals by their signal id, for the report lines.
  void SetSignalLabels(std::map<std::string, std::string> labelsById) {
    labelsById_ = std::move(labelsById);
  }

  void OnHostCall(const vhost::HostCall& call) override;

  // Around the reload of a history record stamped at recordTime.
  void BeginHistoryLoad(const std::string& recordTime);
  void EndHistoryLoad();
  // After each round, with whether it completed and why not: offline and
  // online lines, and the first completed round settles the states from
  // history.
  void AfterRound(bool completed, const std::string& reason);

  const AlarmTracker& Tracker() const { return tracker_; }

 private:
  void Print(const std::string& line) const;

  LinePrinter& out_;
  std::vector<LineMember> origin_;
  Clock now_;
  AlarmTracker tracker_;
  std::map<std::string, std::string> labelsById_;
  bool loadingHistory_ = false;
  std::string historyTime_;
  // Alarms raised from history, by id, with their latest report.
  std::map<std::string, AlarmReport> stale_;
  bool everCompleted_ = false;
  bool online_ = false;
};

#pragma once
#include <cstdio>
#include <string>

#include "alarm_tracker.hpp"
#include "vhost/host_call.hpp"

// {"event":"raise","label":"室外温度","id":"T1001","level":2,"value":"31",
// "message":"当前值31高于阈值:30"}; "clear" for a clear.
std::string FormatAlarmEvent(const AlarmEvent& event);

// {"event":"report","id":"T00300000001","value":25.5}: an analog value the
// device reported through CheckAOReport.
std::string FormatValueReport(const std::string& signalId, float value);

// What the host's alarm engine makes of the device's calls: one JSON line
// for each raise and each clear, and one for each analog value report, on
// the harness's machine-readable output.
class AlarmMonitor : public vhost::HostObserver {
 public:
  explicit AlarmMonitor(std::FILE* out) : out_(out) {}
  void OnHostCall(const vhost::HostCall& call) override;
  const AlarmTracker& Tracker() const { return tracker_; }

 private:
  void Print(const std::string& line) const;

  std::FILE* out_;
  AlarmTracker tracker_;
};

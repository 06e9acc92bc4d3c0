#pragma once
#include <string>
#include <vector>

#include "alarm_tracker.hpp"
#include "json_line.hpp"
#include "line_printer.hpp"
#include "vhost/host_call.hpp"

// {"event":"raise","label":"室外温度","id":"T1001","level":2,"value":"31",
// "message":"当前值31高于阈值:30"}; "clear" for a clear.
std::string FormatAlarmEvent(const AlarmEvent& event);

// {"event":"report","id":"T00300000001","value":25.5}: an analog value the
// device reported through CheckAOReport.
std::string FormatValueReport(const std::string& signalId, float value);

// What the host's alarm engine makes of the device's calls: one JSON line
// for each raise and each clear, and one for each analog value report, on
// the harness's machine-readable output. One monitor per device: alarm ids
// repeat from board to board. In site mode each line starts with the
// members that name the board.
class AlarmMonitor : public vhost::HostObserver {
 public:
  explicit AlarmMonitor(LinePrinter& out, std::vector<LineMember> origin = {})
      : out_(out), origin_(std::move(origin)) {}
  void OnHostCall(const vhost::HostCall& call) override;
  const AlarmTracker& Tracker() const { return tracker_; }

 private:
  void Print(const std::string& line) const;

  LinePrinter& out_;
  std::vector<LineMember> origin_;
  AlarmTracker tracker_;
};

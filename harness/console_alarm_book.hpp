#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "model.hpp"
#include "vhost/host_call.hpp"

// The host's alarm list of one device for the console: every alarm the
// device reports, built-in or threshold, with its level, its last value and
// message, and when it was last raised and cleared.
class ConsoleAlarmBook : public vhost::HostObserver {
 public:
  void OnHostCall(const vhost::HostCall& call) override;
  // In the order the alarms were first reported.
  std::vector<console::AlarmEntry> Entries() const;

 private:
  mutable std::mutex mutex_;
  std::vector<console::AlarmEntry> entries_;
  std::map<std::string, std::size_t> byId_;
};

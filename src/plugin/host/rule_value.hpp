#pragma once
#include <string>

// One alarm rule queued by the host's checks during a round; the host's batch
// evaluation at the end of the round reads them all.
struct rule_value {
  int level = 0;
  std::string signalId;
  std::string alarmId;
  std::string valueText;
  std::string message;
  bool alarm = false;
};

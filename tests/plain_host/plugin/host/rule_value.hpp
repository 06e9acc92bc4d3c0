#pragma once
#include <cstdint>
#include <string>

#pragma GCC visibility push(default)

struct rule_value {
  bool alarm = false;
  std::string message;
  std::uint32_t raisedAt = 0;
  std::string alarmId;
  int level = 0;
  std::string valueText;
  std::string signalId;
};

#pragma GCC visibility pop

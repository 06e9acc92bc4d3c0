#pragma once
#include <cstdint>
#include <string>

// Another order than the stand-in's, and a member of its own (raisedAt).
struct rule_value {
  bool alarm = false;
  std::string message;
  std::uint32_t raisedAt = 0;
  std::string alarmId;
  int level = 0;
  std::string valueText;
  std::string signalId;
};

#pragma once
#include <optional>
#include <string>
#include <vector>

#include "board_server.hpp"

// A start value or scenario for one unit of the bus, or for every unit.
struct UnitText {
  std::optional<int> unit;
  std::string text;
};

struct SimOptions {
  ServerSettings server;
  std::vector<int> units;           // ascending, at least one
  std::vector<UnitText> scenarios;  // scenario files, applied in order
  std::vector<UnitText> settings;   // REG=VALUE, applied in order after them
};

struct ParsedSimOptions {
  enum class Status { Run, Help, Error };
  Status status = Status::Error;
  SimOptions options;
  std::string text;  // help text or the one-line reason
};

ParsedSimOptions ParseSimOptions(int argc, const char* const* argv);

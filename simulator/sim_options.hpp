#pragma once
#include <string>
#include <vector>

#include "board_server.hpp"

struct SimOptions {
  ServerSettings server;
  std::string scenarioPath;
  std::vector<std::string> settings;  // REG=VALUE, applied in order
};

struct ParsedSimOptions {
  enum class Status { Run, Help, Error };
  Status status = Status::Error;
  SimOptions options;
  std::string text;  // help text or the one-line reason
};

ParsedSimOptions ParseSimOptions(int argc, const char* const* argv);

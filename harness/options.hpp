#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "register_write.hpp"
#include "vhost/libmodbus_transport.hpp"

// Everything the command line decides, read once at start-up.
struct HarnessOptions {
  std::string pluginPath;  // the plug-in to load; set to the default when not given
  std::string sitePath;    // a site file instead of the one board of the line options
  vhost::LineSettings line;
  std::uint32_t dataId = 1;
  std::string settingsPath;  // empty: an empty settings object
  int rounds = 0;            // 0: until SIGINT or SIGTERM
  double intervalSeconds = 5;
  bool view = false;
  std::string tracePath;  // empty: no trace
  std::string diagPath;   // empty: standard error

  // In command-line order; in site mode each names its board.
  std::vector<RegisterWrite> writes;

  // The host's alarm engine, history and report settings.
  std::string historyPath;     // empty: no history
  bool alarms = false;         // raise and clear lines on standard output
  std::string aoSettingsPath;  // empty: no report settings
};

struct ParsedOptions {
  enum class Status { Run, Help, Error };
  Status status = Status::Error;
  HarnessOptions options;
  std::string text;  // the help text, or the one-line reason of a bad command line
};

// defaultPlugin is used when --plugin is not given.
ParsedOptions ParseOptions(int argc, const char* const* argv, const std::string& defaultPlugin);

// libventaro.so in the folder of the running executable.
std::string PluginBesideExecutable();

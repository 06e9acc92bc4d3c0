#pragma once
#include <cstdint>
#include <optional>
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
  bool viewRaw = false;   // the view's text as the plug-in gives it, inside the wrapper
  bool watch = false;     // a live screen for a person instead of JSON lines
  std::string tracePath;  // empty: no trace
  std::string diagPath;   // empty: standard error

  // --write, --write-multi and --set in command-line order; in site mode
  // each names its board.
  std::vector<RegisterWrite> writes;
  bool force = false;        // raw writes outside the set-points allowed
  std::string commandsPath;  // "-": commands from standard input while the rounds run

  // The host's alarm engine, history and report settings.
  std::string historyPath;     // empty: no history
  bool alarms = false;         // raise and clear lines on standard output
  std::string aoSettingsPath;  // empty: no report settings

  // Reading the history instead of polling: --export with --history.
  std::string exportFormat;         // empty: poll; "csv" or "jsonl"
  bool dataIdGiven = false;         // --data-id given: export only that board
  std::string from;                 // local ISO 8601 date or time; empty: from the first record
  std::string to;                   // the same, up to; empty: to the last record
  std::vector<std::string> labels;  // empty: every member of the view
  // The web console.
  bool http = false;
  std::string httpHost;       // an address of this machine; loopback unless a token is given
  int httpPort = 0;           // 0: any free port, told at start
  std::string httpTokenFile;  // empty: no token, loopback only
  bool allowWrites = false;   // set-points from the console
};

struct ParsedOptions {
  enum class Status { Run, Help, Error };
  Status status = Status::Error;
  HarnessOptions options;
  std::string text;  // the help or version text, or the one-line reason of a bad command line
};

// One write as --set (kind none), --write or --write-multi take it; a raw
// write outside the set-points only when forced.
std::optional<RegisterWrite> ParseWriteCommand(std::optional<RegisterWrite::Kind> kind,
                                               const std::string& text, bool force,
                                               std::string& error);

// defaultPlugin is used when --plugin is not given.
ParsedOptions ParseOptions(int argc, const char* const* argv, const std::string& defaultPlugin);

// libventaro.so in the folder of the running executable.
std::string PluginBesideExecutable();

#pragma once
#include <string>
#include <vector>

#include "board.hpp"
#include "vhost/libmodbus_transport.hpp"

// One line of a site and the boards on it.
struct LineConfig {
  std::string name;
  vhost::LineSettings settings;  // the unit is each board's
  std::vector<BoardConfig> boards;
};

// What the harness polls: the lines and boards of a site file, or the one
// board of the command line as a site of one line with one board.
struct SiteConfig {
  bool fromSiteFile = false;  // output lines then tell their board
  std::string historyPath;    // empty: no history
  std::vector<LineConfig> lines;
};

// A site file in YAML (see the README):
//   history: site.db
//   lines:
//     - name: room-a
//       rtu: /dev/ttyUSB0     # or tcp: HOST:PORT
//       baud: 9600            # rtu: also parity, rs485, pause
//       timeout_ms: 1000
//       boards:
//         - {unit: 1, data_id: 101, settings: mode1.json, interval: 5}
// Relative paths are taken from the file's folder. False with one line
// naming the file, its line number and the line and board concerned.
bool ReadSiteFile(const std::string& path, SiteConfig& site, std::string& error);

// Splits HOST:PORT (the host may be an IPv6 address in brackets) into the
// line's settings; false when the text is not one.
bool SplitHostPort(const std::string& text, vhost::LineSettings& line);

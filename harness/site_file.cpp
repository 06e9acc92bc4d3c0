/*
 * Reads a YAML site file into a SiteConfig, checking keys, ranges and uniqueness on the way.
 * ReadSite goes down through ReadLine and ReadBoard, each working on its own copy of a Place that
 * grows more precise, so a message can say where it applies. A problem found by the checks is
 * thrown as SiteError through Fail and becomes a one-line error in ReadSiteFile. Units must be
 * unique on a line; line names, addresses and data ids across the whole site.
 */
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "one_line.hpp"
#include "site_config.hpp"

namespace {

// Where in the file a problem is, for its one-line message.
struct Place {
  std::string file;
  std::string line;   // "line room-a", empty at the top
  std::string board;  // "board 2 (data id 102)", empty outside a board
};

struct SiteError {
  std::string text;
};

[[noreturn]] void Fail(const Place& place, const YAML::Node& node, const std::string& what) {
  std::string text = place.file;
  // The parser counts lines from 0, and a node without a position has line -1. IsDefined comes
  // first because asking a missing key's node for its mark throws.
  if (node.IsDefined() && node.Mark().line >= 0) text += ":" + std::to_string(node.Mark().line + 1);
  text += ": ";
  if (!place.line.empty()) text += place.line + ", ";
  if (!place.board.empty()) text += place.board + ", ";
  throw SiteError{text + what};
}

// Rejects unknown keys, since a misspelt one would otherwise silently leave its setting at the
// default.
void CheckKeys(const Place& place, const YAML::Node& map, std::initializer_list<const char*> known,
               const char* what) {
  if (!map.IsMap()) Fail(place, map, std::string(what) + " should be a mapping of keys");
  for (const auto& member : map) {
    const std::string key = member.first.Scalar();
    if (std::none_of(known.begin(), known.end(), [&key](const char* k) { return key == k; })) {
      std::string list;
      for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + k;
      Fail(place, member.first, "unknown key '" + key + "' (known: " + list + ")");
    }
  }
}

template <class T>
T Read(const Place& place, const YAML::Node& map, const char* key, T fallback) {
  const YAML::Node node = map[key];
  // A key that is missing or has no value takes the fallback. IsDefined must be tested first:
  // IsNull throws on the node of a missing key.
  if (!node.IsDefined() || node.IsNull()) return fallback;
  try {
    return node.as<T>();
  } catch (const YAML::Exception&) {
    // A list or mapping has no scalar text, so the message then shows empty quotes.
    Fail(place, node,
         std::string("'") + key + "': '" + (node.IsScalar() ? node.Scalar() : "") +
             "' is not a valid value");
  }
}

int ReadInt(const Place& place, const YAML::Node& map, const char* key, int fallback, int low,
            int high) {
  // The fallback passes the same range check, so callers give one inside low..high; a failure then
  // always has a node in the file to point at. A serial unit of 300 gives "'unit': 300 is not in
  // 1..247".
  const int value = Read<int>(place, map, key, fallback);
  if (value < low || value > high) {
    Fail(place, map[key],
         std::string("'") + key + "': " + std::to_string(value) + " is not in " +
             std::to_string(low) + ".." + std::to_string(high));
  }
  return value;
}

// Resolves a relative path against the site file's folder: "mode1.json" beside "conf/site.yaml"
// becomes "conf/mode1.json". Empty and absolute paths stay as they are, and so does any path when
// the folder is empty.
std::string Beside(const std::string& folder, const std::string& path) {
  if (path.empty() || path.front() == '/' || folder.empty()) return path;
  return folder + "/" + path;
}

BoardConfig ReadBoard(Place place, const YAML::Node& node, bool rtu, const std::string& folder) {
  // Checked before the first lookup, because indexing a scalar makes yaml-cpp throw its own
  // exception instead of a SiteError.
  if (!node.IsMap()) Fail(place, node, "a board should be a mapping of keys");
  if (!node["data_id"].IsDefined()) Fail(place, node, "'data_id' is missing");
  BoardConfig board;
  // The data id is read before the other keys are checked so that later messages can name the
  // board by it.
  board.dataId = Read<std::uint32_t>(place, node, "data_id", 0);
  place.board += " (data id " + std::to_string(board.dataId) + ")";
  CheckKeys(place, node, {"unit", "data_id", "settings", "interval"}, "a board");
  // Unit 0 is a broadcast on a serial line, which no board answers.
  board.unit =
      rtu ? ReadInt(place, node, "unit", 1, 1, 247) : ReadInt(place, node, "unit", 1, 0, 255);
  board.settingsPath = Beside(folder, Read<std::string>(place, node, "settings", ""));
  board.intervalSeconds = Read<double>(place, node, "interval", 5.0);
  // Written as a negated range so that NaN, which fails every comparison, is rejected too.
  if (!(board.intervalSeconds >= 0 && board.intervalSeconds <= 86400)) {
    Fail(place, node["interval"], "'interval': seconds from 0 to 86400");
  }
  return board;
}

LineConfig ReadLine(Place place, const YAML::Node& node, const std::string& folder) {
  CheckKeys(place, node,
            {"name", "rtu", "tcp", "baud", "parity", "rs485", "pause", "timeout_ms", "boards"},
            "a line");
  LineConfig line;
  line.name = Read<std::string>(place, node, "name", "");
  if (line.name.empty()) Fail(place, node, "'name' is missing");
  // From here on messages use the line's name instead of its number in the file.
  place.line = "line " + line.name;
  const std::string tcp = Read<std::string>(place, node, "tcp", "");
  const std::string rtu = Read<std::string>(place, node, "rtu", "");
  // Equal emptiness means both were given or neither was; each is an error.
  if (tcp.empty() == rtu.empty()) Fail(place, node, "give exactly one of 'rtu' and 'tcp'");
  vhost::LineSettings& s = line.settings;
  if (!tcp.empty()) {
    s.kind = vhost::LineSettings::Kind::Tcp;
    if (!SplitHostPort(tcp, s)) Fail(place, node["tcp"], "'tcp': expected HOST:PORT");
    // Serial settings on a tcp line are refused rather than ignored, so a misplaced key is
    // noticed.
    for (const char* serialOnly : {"baud", "parity", "rs485"}) {
      if (node[serialOnly].IsDefined()) {
        Fail(place, node[serialOnly], std::string("'") + serialOnly + "' is for rtu lines only");
      }
    }
  } else {
    s.kind = vhost::LineSettings::Kind::Rtu;
    s.device = Beside(folder, rtu);
    s.baud = ReadInt(place, node, "baud", 9600, 50, 4000000);
    std::string parity = Read<std::string>(place, node, "parity", "none");
    // The unsigned char parameter matters: tolower is undefined for negative char values.
    std::transform(parity.begin(), parity.end(), parity.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (parity != "none" && parity != "even" && parity != "odd") {
      Fail(place, node["parity"], "'parity': none, even or odd");
    }
    // Stores the initial in upper case: N, E or O.
    s.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parity[0])));
    s.rs485 = Read<bool>(place, node, "rs485", false);
  }
  s.pauseMs = ReadInt(place, node, "pause", 0, 0, 60000);
  s.timeoutMs = ReadInt(place, node, "timeout_ms", 1000, 1, 600000);

  const YAML::Node boards = node["boards"];
  if (!boards.IsSequence() || boards.size() == 0) Fail(place, node, "'boards' lists no board");
  // Maps each unit to the number, counted from 1, of the board that took it.
  std::map<int, std::size_t> units;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    Place at = place;
    at.board = "board " + std::to_string(i + 1);
    line.boards.push_back(
        ReadBoard(at, boards[i], s.kind == vhost::LineSettings::Kind::Rtu, folder));
    // emplace leaves an existing entry alone, so on a clash seen still refers to the earlier
    // board.
    const auto [seen, fresh] = units.emplace(line.boards.back().unit, i + 1);
    if (!fresh) {
      // ReadBoard added the data id to its own copy of the place, so it is added again here.
      at.board += " (data id " + std::to_string(line.boards.back().dataId) + ")";
      // Two boards that both leave out 'unit' clash on the default 1; the message then points at
      // the board itself, as there is no unit node.
      Fail(at, boards[i]["unit"].IsDefined() ? boards[i]["unit"] : boards[i],
           "unit " + std::to_string(seen->first) + " is used by board " +
               std::to_string(seen->second) + " of the line already");
    }
  }
  return line;
}

// Doubles as the key for spotting two lines on one port or device, and as the text shown for it.
// The comparison is by spelling, so two names for one device count as different.
std::string Address(const vhost::LineSettings& s) {
  return s.kind == vhost::LineSettings::Kind::Tcp ? "tcp " + s.host + ":" + s.port
                                                  : "rtu " + s.device;
}

void ReadSite(const std::string& path, SiteConfig& site) {
  const Place top{path, "", ""};
  YAML::Node root;
  try {
    root = YAML::LoadFile(path);
  } catch (const YAML::BadFile&) {
    throw SiteError{path + ": cannot read the site file"};
  } catch (const YAML::ParserException& e) {
    // The parser's text already tells the position, so an empty node is passed to keep Fail from
    // adding a line number.
    Fail(top, YAML::Node(), e.what());
  }
  CheckKeys(top, root, {"history", "lines"}, "the site file");
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
  site.fromSiteFile = true;
  site.historyPath = Beside(folder, Read<std::string>(top, root, "history", ""));
  const YAML::Node lines = root["lines"];
  if (!lines.IsSequence() || lines.size() == 0) Fail(top, root, "'lines' lists no line");

  // These tables live across the loop, so each line is compared with all lines before it. They map
  // to the name of the line that came first, for the message.
  std::map<std::uint32_t, std::string> dataIds;
  std::map<std::string, std::string> addresses;
  std::set<std::string> names;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Place at = top;
    at.line = "line " + std::to_string(i + 1);
    site.lines.push_back(ReadLine(at, lines[i], folder));
    const LineConfig& line = site.lines.back();
    at.line = "line " + line.name;
    if (!names.insert(line.name).second) Fail(at, lines[i]["name"], "the name is taken already");
    const auto [other, fresh] = addresses.emplace(Address(line.settings), line.name);
    if (!fresh) {
      Fail(at, lines[i], Address(line.settings) + " is used by line " + other->second + " already");
    }
    for (std::size_t b = 0; b < line.boards.size(); ++b) {
      // Data ids must be unique over the site, not just the line: Site::FindBoard returns the
      // first match, so a second board with the id could not be reached.
      const auto [owner, free] = dataIds.emplace(line.boards[b].dataId, line.name);
      if (!free) {
        at.board = "board " + std::to_string(b + 1);
        Fail(at, lines[i]["boards"][b]["data_id"],
             "data id " + std::to_string(owner->first) + " is used by a board of line " +
                 owner->second + " already");
      }
    }
  }
}

}  // namespace

// On failure the site may already hold the lines read before the problem.
bool ReadSiteFile(const std::string& path, SiteConfig& site, std::string& error) {
  try {
    ReadSite(path, site);
  } catch (const SiteError& e) {
    error = OneLine(e.text);
    return false;
  }
  return true;
}

bool SplitHostPort(const std::string& text, vhost::LineSettings& line) {
  // The last colon separates the port, so the colons inside a bracketed IPv6 address stay with the
  // host. "plant:502" gives host "plant" and port "502"; an empty host or port is refused.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const std::string port = text.substr(colon + 1);
  // The digit and length tests come first, so stoi sees at most 99999 and cannot throw.
  if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 ||
      std::stoi(port) == 0 || std::stoi(port) > 65535) {
    return false;
  }
  // Written only after every check, so a refused text leaves the line's host and port untouched.
  line.host = host;
  line.port = port;
  return true;
}

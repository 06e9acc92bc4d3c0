/*
 * Describes what a device's settings will make the plug-in do, as a one-line summary plus warnings
 * about entries that have no effect. The mode taken from the settings chooses the path: the
 * definition file is found and read again here, or the threshold table is counted and perhaps
 * checked. Both paths add to the same report and set a shared raisesAlarms flag when something
 * could raise an alarm. That flag is read last, to warn a user who asked for alarms that none will
 * come.
 */
#include "configuration_report.hpp"

#include <yaml-cpp/yaml.h>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cstdlib>
#include <exception>
#include <map>
#include <utility>

#include "plugin/definition_search.hpp"
#include "plugin/interface_mode.hpp"
#include "view_layout.hpp"

namespace {

// The length the threshold checks need to derive an alarm id from a signal id.
constexpr std::size_t kShortestSignalId = 9;

// What the plug-in reads from a definition file: AI label to signal id, and
// ALARM label to alarm id, each in file order, and the top-level parts a
// YAML file repeats.
struct Definitions {
  std::vector<std::pair<std::string, std::string>> signals;
  std::vector<std::pair<std::string, std::string>> alarms;
  std::vector<std::string> repeatedParts;
};

// Keeps the id in front of further comma-separated parts: "T1001,2" gives "T1001". Without a
// comma, find returns npos and substr keeps the whole text.
std::string BeforeComma(const std::string& text) {
  return text.substr(0, text.find(','));
}

Definitions ReadYaml(const std::string& path) {
  Definitions read;
  // Throws when the file cannot be opened or parsed, as the conversions below do for an entry that
  // is not a scalar; DescribeDefinitionFile catches both.
  const YAML::Node document = YAML::LoadFile(path);
  // The library looks a key up by its first occurrence; a later one is never read.
  std::map<std::string, int> seen;
  if (document.IsMap()) {
    for (const auto& part : document) {
      const std::string key = part.first.Scalar();
      // Comparing with 2 exactly lists a part once, even when it occurs three times.
      if (++seen[key] == 2 && (key == "AI" || key == "ALARM")) read.repeatedParts.push_back(key);
    }
  }
  for (const auto& [key, into] :
       {std::pair{"AI", &read.signals}, std::pair{"ALARM", &read.alarms}}) {
    const YAML::Node part = document[key];
    // A missing part, or one that is not a map, simply leaves its list empty.
    if (!part || !part.IsMap()) continue;
    for (const auto& entry : part) {
      into->emplace_back(entry.first.as<std::string>(),
                         BeforeComma(entry.second.as<std::string>()));
    }
  }
  return read;
}

Definitions ReadIni(const std::string& path) {
  Definitions read;
  boost::property_tree::ptree tree;
  // Boost's reader throws on a repeated section or key, so repeatedParts stays empty for INI files
  // and the caller reports the exception instead.
  boost::property_tree::read_ini(path, tree, std::locale());
  for (const auto& [key, into] :
       {std::pair{"AI", &read.signals}, std::pair{"ALARM", &read.alarms}}) {
    const auto part = tree.get_child_optional(key);
    if (!part) continue;
    for (const auto& entry : *part)
      into->emplace_back(entry.first, BeforeComma(entry.second.data()));
  }
  return read;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first, because the subtraction would wrap around for a text shorter than
  // the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// b_mode as the plug-in converts it: the leading digits of its text.
int ModeOf(const Json::Value& settings) {
  const Json::Value& app = settings["appSetting"];
  // Missing settings fall back to the definition file mode; they are not an error.
  if (app.isNull() || !app.isObject() || app["b_mode"].isNull()) return kModeDefinitionFile;
  try {
    // Going through text accepts both 5 and "5", and "5x" also gives 5. A text without leading
    // digits gives 0, which is none of the known modes and ends in the default branches. An object
    // or array cannot become text, so asString throws and the fallback below applies.
    return static_cast<int>(std::strtol(app["b_mode"].asString().c_str(), nullptr, 10));
  } catch (const std::exception&) {
    return kModeDefinitionFile;
  }
}

const char* ModeMeaning(int mode) {
  switch (mode) {
    case kModeDefinitionFile: return "signals and alarm ids from a definition file";
    case kModeThresholdIds:
      return "threshold alarm ids kept for the host; the plug-in raises no alarm";
    case kModeThresholdTables: return "thresholds evaluated by the plug-in";
    default: return "selects nothing";
  }
}

void DescribeDefinitionFile(ConfigurationReport& report, std::uint32_t dataId,
                            const std::string& model, bool& raisesAlarms) {
  // Used only for the "tried" list in the summary; the search itself is done by
  // FindDefinitionFile. The base name is the data id or the model, as each place asks.
  std::vector<std::string> candidates;
  for (const DefinitionPlace& place : kDefinitionSearchOrder) {
    candidates.push_back(
        place.directory +
        (place.base == DefinitionBaseName::kDataId ? std::to_string(dataId) : model) +
        place.extension);
  }
  const std::string found = FindDefinitionFile(std::to_string(dataId), model);
  if (found.empty()) {
    report.summary += ", definition file: none found (tried";
    const char* separator = " ";
    for (const std::string& path : candidates) {
      report.summary += separator + path;
      separator = ", ";
    }
    report.summary += ")";
    return;
  }
  // Stays empty for a file with neither ending below, which the summary then reports with 0
  // signals and 0 alarm labels.
  Definitions read;
  try {
    if (EndsWith(found, ".yaml")) {
      read = ReadYaml(found);
    } else if (EndsWith(found, ".ini")) {
      read = ReadIni(found);
    }
  } catch (const std::exception& e) {
    // The plug-in read it without an error; what it took is its own word.
    report.summary += ", definition file " + found + " (not read here: " + e.what() + ")";
    // The contents are unknown here, so alarms are assumed possible; otherwise the caller could
    // wrongly announce that none will come.
    raisesAlarms = true;
    return;
  }
  report.summary += ", definition file " + found + ": " + std::to_string(read.signals.size()) +
                    " signals, " + std::to_string(read.alarms.size()) + " alarm labels";
  const std::string in = "definition file " + found + ": ";
  for (const std::string& part : read.repeatedParts) {
    report.warnings.push_back(in + "top-level part " + part +
                              " is repeated; the plug-in reads the first and drops the others");
  }
  for (const auto& [label, id] : read.signals) {
    // One signal is enough, even if its label or id earns a warning below.
    raisesAlarms = true;
    // When two labels share a signal id, the later one in the file wins.
    report.labelsBySignalId[id] = label;
    if (!IsViewLabel(label)) {
      report.warnings.push_back(in + "AI label '" + label +
                                "' is not in the data view; it shows as null and is never checked");
    }
    // An id of 8 characters is warned about, one of 9 is not.
    if (id.size() < kShortestSignalId) {
      report.warnings.push_back(in + "AI " + label + ": signal id '" + id + "' is shorter than " +
                                std::to_string(kShortestSignalId) +
                                " characters; its threshold checks cannot derive an alarm id");
    }
  }
  for (const auto& [label, id] : read.alarms) {
    if (!IsBuiltInAlarmLabel(label)) {
      // A label unknown to the board does not count as a source of alarms, whatever id it has. A
      // known label with an empty id is passed over without a warning.
      report.warnings.push_back(in + "ALARM label '" + label +
                                "' is not a built-in alarm of the board; it is never reported");
    } else if (!id.empty()) {
      raisesAlarms = true;
    }
  }
}

// The checked argument tells whether the plug-in evaluates the limits itself. If it does not, the
// signals are only counted and raisesAlarms stays as it was, since nothing here would raise an
// alarm.
void DescribeThresholds(ConfigurationReport& report, const Json::Value& settings, bool checked,
                        bool& raisesAlarms) {
  const Json::Value& thresholds = settings["thresholdSetting"];
  // Anything but an object counts as 0 and returns below, which keeps getMemberNames from being
  // called on a value without members.
  const Json::ArrayIndex count = thresholds.isObject() ? thresholds.size() : 0;
  report.summary += ", thresholdSetting: " + std::to_string(count) + " signals";
  if (!checked || count == 0) return;
  raisesAlarms = true;
  for (const std::string& name : thresholds.getMemberNames()) {
    const Json::Value& signal = thresholds[name]["SignalName"];
    // A SignalName that is missing or not a string is treated as an empty label.
    const std::string label = signal.isString() ? signal.asString() : "";
    if (!IsViewLabel(label)) {
      report.warnings.push_back("thresholdSetting " + name + ": SignalName '" + label +
                                "' is not in the data view; its limits are never checked");
    }
  }
}

}  // namespace

ConfigurationReport DescribeConfiguration(const Json::Value& settings, std::uint32_t dataId,
                                          const std::string& model, bool alarmsAsked) {
  ConfigurationReport report;
  report.mode = ModeOf(settings);
  report.summary = "configured: data id " + std::to_string(dataId) + ", model " + model +
                   ", mode " + std::to_string(report.mode) + " (" + ModeMeaning(report.mode) + ")";
  // Starts false and is only ever set to true by the functions below, so an unknown mode leaves it
  // false.
  bool raisesAlarms = false;
  switch (report.mode) {
    case kModeDefinitionFile: DescribeDefinitionFile(report, dataId, model, raisesAlarms); break;
    case kModeThresholdIds: DescribeThresholds(report, settings, false, raisesAlarms); break;
    case kModeThresholdTables: DescribeThresholds(report, settings, true, raisesAlarms); break;
    default:
      report.warnings.push_back("b_mode " + std::to_string(report.mode) +
                                " selects nothing: no definition file, no thresholds, no alarms; "
                                "the modes are 1, 3 and 5");
  }
  // In the threshold id mode this warning comes whenever alarms were asked for, however many
  // signals are configured. In the other two known modes it depends on what was found.
  if (alarmsAsked && !raisesAlarms) {
    report.warnings.push_back("--alarms: mode " + std::to_string(report.mode) +
                              (report.mode == kModeDefinitionFile
                                   ? " without signals or alarm ids in a definition file"
                               : report.mode == kModeThresholdTables ? " without thresholds"
                                                                     : "") +
                              " raises no alarms; no alarm line will come");
  }
  // Done last, so warnings from every path above get the prefix exactly once.
  for (std::string& warning : report.warnings) warning = "warning: " + warning;
  return report;
}

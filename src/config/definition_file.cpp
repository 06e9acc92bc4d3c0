#include <yaml-cpp/yaml.h>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <locale>
#include <mutex>
#include <string>

#include "config/definition_text.hpp"
#include "plugin/diagnostic_line.hpp"
#include "plugin/ventaro_base.hpp"

namespace {

// The two parts of a definition file, in both forms.
constexpr char kSignalPart[] = "AI";
constexpr char kAlarmPart[] = "ALARM";

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Looking a key up in a sequence quietly finds nothing, which would let a
// definition file written as a list load as if it defined no signals; a part
// that is a scalar or a list likewise yields no entries. Either way the
// device would run without the signals or alarm ids the site meant. A part
// written with nothing after its key is an empty part.
void RequireMappingOrEmpty(const YAML::Node& node, const std::string& what) {
  if (!node.IsMap() && !node.IsNull()) {
    throw YAML::RepresentationException(node.Mark(),
                                        what + " of a definition file must be a mapping");
  }
}

// An entry written with nothing after its key (or with ~) reads as the text
// "null". yaml-cpp gives that itself from 0.7 on; 0.6 (Debian 11, the oldest
// units) refuses to convert a null node, which would fail the whole file.
std::string EntryText(const YAML::Node& value) {
  return value.IsNull() ? "null" : value.as<std::string>();
}

template <class Store>
void ForEachYamlEntry(const YAML::Node& part, const char* name, Store&& store) {
  RequireMappingOrEmpty(part, std::string("the part ") + name);
  for (const auto& entry : part) store(EntryText(entry.first), EntryText(entry.second));
}

template <class Store>
void ForEachIniEntry(const boost::property_tree::ptree& section, Store&& store) {
  for (const auto& line : section) store(line.first, line.second.data());
}

}  // namespace

template <class Data, class Protocol, int SpNumber>
void UniDataDevice<Data, Protocol, SpNumber>::LoadDefinitionFile(const std::string& name) {
  const auto storeSignal = [this](const std::string& label, const std::string& text) {
    aiSignalMap_[label] = SplitSignalText(text);
  };
  const auto storeAlarm = [this](const std::string& label,
                                 const std::string& text) -> const std::string& {
    return alarmSignalIdMap_[label] = AlarmIdOf(text);
  };

  // Round completion walks aiSignalMap_ under viewMutex_; a reload must not
  // change it under a running walk.
  if (EndsWith(name, ".yaml")) {
    const YAML::Node document = YAML::LoadFile(name);
    RequireMappingOrEmpty(document, "the top level");
    if (const YAML::Node signals = document[kSignalPart]) {
      std::lock_guard<std::mutex> lock(viewMutex_);
      ForEachYamlEntry(signals, kSignalPart, storeSignal);
    }
    if (const YAML::Node alarms = document[kAlarmPart]) {
      ForEachYamlEntry(alarms, kAlarmPart, storeAlarm);
    }
  } else if (EndsWith(name, ".ini")) {
    boost::property_tree::ptree tree;
    boost::property_tree::read_ini(name, tree, std::locale());
    const boost::property_tree::ptree& signals = tree.get_child(kSignalPart);
    {
      std::lock_guard<std::mutex> lock(viewMutex_);
      ForEachIniEntry(signals, storeSignal);
    }
    ForEachIniEntry(
        tree.get_child(kAlarmPart), [&](const std::string& label, const std::string& text) {
          WriteDiagnosticLine("alarmSignalIdMap_ ", label, " : ", storeAlarm(label, text));
        });
  }

  WriteDiagnosticLine("AI ", this->DataId());
  for (const auto& [label, signal] : aiSignalMap_) {
    WriteDiagnosticLine("first:", label, " second:", signal.first, " name:", signal.second);
  }
}

template void UniDataDevice<ventaro_Data_t, SPModbus, kVentaroSpNumber>::LoadDefinitionFile(
    const std::string&);

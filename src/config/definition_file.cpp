#include <yaml-cpp/yaml.h>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <iostream>
#include <locale>
#include <mutex>
#include <string>

#include "config/definition_text.hpp"
#include "plugin/ventaro_base.hpp"

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Looking a key up in a sequence quietly finds nothing, which would let a
// definition file written as a list load as if it defined no signals.
void RequireMappingOrEmpty(const YAML::Node& document) {
  if (!document.IsMap() && !document.IsNull()) {
    throw YAML::RepresentationException(document.Mark(),
                                        "the top level of a definition file must be a mapping");
  }
}

template <class Store>
void ForEachYamlEntry(const YAML::Node& part, Store&& store) {
  for (const auto& entry : part)
    store(entry.first.as<std::string>(), entry.second.as<std::string>());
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
    RequireMappingOrEmpty(document);
    if (const YAML::Node signals = document["AI"]) {
      std::lock_guard<std::mutex> lock(viewMutex_);
      ForEachYamlEntry(signals, storeSignal);
    }
    if (const YAML::Node alarms = document["ALARM"]) ForEachYamlEntry(alarms, storeAlarm);
  } else if (EndsWith(name, ".ini")) {
    boost::property_tree::ptree tree;
    boost::property_tree::read_ini(name, tree, std::locale());
    const boost::property_tree::ptree& signals = tree.get_child("AI");
    {
      std::lock_guard<std::mutex> lock(viewMutex_);
      ForEachIniEntry(signals, storeSignal);
    }
    ForEachIniEntry(
        tree.get_child("ALARM"), [&](const std::string& label, const std::string& text) {
          std::cout << "alarmSignalIdMap_ " << label << " : " << storeAlarm(label, text) << '\n'
                    << std::flush;
        });
  }

  std::cout << "AI " << this->DataId() << '\n' << std::flush;
  for (const auto& [label, signal] : aiSignalMap_) {
    std::cout << "first:" << label << " second:" << signal.first << " name:" << signal.second
              << '\n'
              << std::flush;
  }
}

template void VentaroBase::LoadDefinitionFile(const std::string&);

#include <iostream>
#include <string>

#include "plugin/ventaro_base.hpp"

namespace {

// Parts of the composite alarm id the host's northbound side expects, in
// order; each is followed by ";" and left empty when missing.
constexpr const char* kAlarmIdParts[] = {"NMAlarmID", "ID", "SignalNumber"};

}  // namespace

template <class Data, class Protocol, int SpNumber>
void UniDataDevice<Data, Protocol, SpNumber>::LoadThresholdAlarmIds(const Json::Value& settings) {
  std::cout << "here 1\n" << std::flush;
  const Json::Value& thresholds = settings["thresholdSetting"];
  if (thresholds.isNull()) return;
  std::cout << "here 2\n" << std::flush;

  for (auto it = thresholds.begin(); it != thresholds.end(); ++it) {
    const std::string key = it.key().asString();
    std::cout << "here " << key << '\n' << std::flush;
    const Json::Value& member = *it;
    if (!member.isObject()) continue;

    const Json::Value& signalName = member["SignalName"];
    if (!signalName.isNull()) thresholdSignalNameMap_[key] = signalName.asString();

    std::string alarmId;
    for (const char* part : kAlarmIdParts) {
      const Json::Value& value = member[part];
      if (value.isNull()) {
        std::cout << this->DataId() << ' ' << part << " is missing\n" << std::flush;
      } else {
        alarmId += value.asString();
      }
      alarmId += ';';
    }

    std::cout << "mobile:" << key << ':' << alarmId << " level:" << this->signalLevelMap_[key]
              << " value:" << this->signalValueMap_[key] << '\n'
              << std::flush;
    thresholdAlarmIdMap_[key] = alarmId;
  }
}

template void VentaroBase::LoadThresholdAlarmIds(const Json::Value&);

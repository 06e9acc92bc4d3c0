#include <string>

#include "plugin/diagnostic_line.hpp"
#include "plugin/ventaro_base.hpp"

namespace {

// Parts of the composite alarm id the host's northbound side expects, in
// order; each is followed by ";" and left empty when missing.
constexpr const char* kAlarmIdParts[] = {"NMAlarmID", "ID", "SignalNumber"};

}  // namespace

template <class Data, class Protocol, int SpNumber>
void UniDataDevice<Data, Protocol, SpNumber>::LoadThresholdAlarmIds(const Json::Value& settings) {
  // The "here" lines mark how far the load got, for a site that reads the
  // host's console log when a composite id comes out wrong.
  WriteDiagnosticLine("here 1");
  const Json::Value& thresholds = settings["thresholdSetting"];
  if (thresholds.isNull()) return;
  WriteDiagnosticLine("here 2");

  for (auto it = thresholds.begin(); it != thresholds.end(); ++it) {
    const std::string key = it.key().asString();
    WriteDiagnosticLine("here ", key);
    const Json::Value& member = *it;
    if (!member.isObject()) continue;

    const Json::Value& signalName = member["SignalName"];
    if (!signalName.isNull()) thresholdSignalNameMap_[key] = signalName.asString();

    std::string alarmId;
    for (const char* part : kAlarmIdParts) {
      const Json::Value& value = member[part];
      if (value.isNull()) {
        WriteDiagnosticLine(this->DataId(), ' ', part, " is missing");
      } else {
        alarmId += value.asString();
      }
      alarmId += ';';
    }

    WriteDiagnosticLine("mobile:", key, ':', alarmId, " level:", this->signalLevelMap_[key],
                        " value:", this->signalValueMap_[key]);
    thresholdAlarmIdMap_[key] = alarmId;
  }
}

template void UniDataDevice<ventaro_Data_t, SPModbus, kVentaroSpNumber>::LoadThresholdAlarmIds(
    const Json::Value&);

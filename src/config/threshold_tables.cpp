#include <cstdlib>
#include <mutex>
#include <string>

#include "config/setting_number.hpp"
#include "plugin/ventaro_base.hpp"

namespace {

// One limit of a configured signal: the settings keys it is read from, the
// suffix that tells its alarm apart from the signal's other limits, and the
// table it lands in.
template <class Device>
struct ThresholdLimitRow {
  const char* valueKey;
  const char* recoverKey;
  const char* levelKey;
  const char* suffix;
  ThresholdTable Device::*table;
};

template <class Device>
constexpr ThresholdLimitRow<Device> kThresholdLimitRows[] = {
    {"UpValue", "UpReconverValue", "UpAlarmLevel", "001", &Device::upThresholdMap_},
    {"Up2Value", "Up2ReconverValue", "Up2AlarmLevel", "002", &Device::up2ThresholdMap_},
    {"LowValue", "LowReconverValue", "LowAlarmLevel", "003", &Device::lowThresholdMap_},
    {"Low2Value", "Low2ReconverValue", "Low2AlarmLevel", "004", &Device::low2ThresholdMap_},
};

// The text of a setting, or an empty text when the setting is absent or null.
std::string TextOrEmpty(const Json::Value& member, const char* key) {
  const Json::Value& value = member[key];
  return value.isNull() ? std::string() : value.asString();
}

}  // namespace

template <class Data, class Protocol, int SpNumber>
void UniDataDevice<Data, Protocol, SpNumber>::LoadThresholdTables(const Json::Value& settings) {
  // Round completion evaluates the tables under viewMutex_; holding it for the
  // whole reload means a round sees the old limits or the new ones.
  std::lock_guard<std::mutex> lock(viewMutex_);
  for (const auto& row : kThresholdLimitRows<UniDataDevice>) (this->*row.table).clear();

  const Json::Value& thresholds = settings["thresholdSetting"];
  if (!thresholds.isObject()) return;
  for (const Json::Value& member : thresholds) {
    if (!member.isObject()) continue;
    const std::string id = TextOrEmpty(member, "ID");
    if (id.empty()) continue;
    const std::string signalName = TextOrEmpty(member, "SignalName");
    if (signalName.empty()) continue;
    for (const auto& row : kThresholdLimitRows<UniDataDevice>) {
      LoadThresholdLimit(member, signalName, id, row.valueKey, row.recoverKey, row.levelKey,
                         row.suffix, this->*row.table);
    }
  }
}

template <class Data, class Protocol, int SpNumber>
void UniDataDevice<Data, Protocol, SpNumber>::LoadThresholdLimit(
    const Json::Value& member, const std::string& signalName, const std::string& id,
    const char* valueKey, const char* recoverKey, const char* levelKey, const char* suffix,
    ThresholdTable& table) {
  const Json::Value& value = member[valueKey];
  const Json::Value& recover = member[recoverKey];
  const Json::Value& level = member[levelKey];
  if (value.isNull() || recover.isNull() || level.isNull()) return;
  const std::string valueText = value.asString();
  const std::string recoverText = recover.asString();
  const std::string levelText = level.asString();
  if (valueText.empty() || recoverText.empty() || levelText.empty()) return;
  table[signalName] =
      ThresholdEntry{id + suffix, static_cast<float>(std::strtod(valueText.c_str(), nullptr)),
                     static_cast<float>(std::strtod(recoverText.c_str(), nullptr)), false,
                     SettingInt32(levelText)};
}

template void UniDataDevice<ventaro_Data_t, SPModbus, kVentaroSpNumber>::LoadThresholdTables(
    const Json::Value&);
template void UniDataDevice<ventaro_Data_t, SPModbus, kVentaroSpNumber>::LoadThresholdLimit(
    const Json::Value&, const std::string&, const std::string&, const char*, const char*,
    const char*, const char*, ThresholdTable&);

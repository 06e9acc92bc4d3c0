/*
 * Turns the host's settings into the driver's running configuration. The b_mode text under
 * appSetting becomes b_mode_, which picks at most one loader: definition file, composite alarm ids
 * or threshold tables. Whatever the mode, the same settings then go on to Protocol, whose result
 * is returned.
 */
#include <string>

#include "config/setting_number.hpp"
#include "plugin/definition_search.hpp"
#include "plugin/diagnostic_line.hpp"
#include "plugin/interface_mode.hpp"
#include "plugin/ventaro_base.hpp"

template <class Data, class Protocol, int SpNumber>
bool UniDataDevice<Data, Protocol, SpNumber>::InitSetting(const Json::Value& settings) {
  data_.dataId = this->DataId();

  const Json::Value& appSetting = settings["appSetting"];
  if (appSetting.isObject()) {
    const Json::Value& mode = appSetting["b_mode"];
    // Without b_mode the earlier b_mode_ stands and still picks the loader below.
    if (!mode.isNull()) {
      // Text such as "2x" gives 2, and "x" gives 0.
      b_mode_ = SettingInt32(mode.asString());
      WriteDiagnosticLine("InitSetting ", this->DataId(), " b_mode_:", b_mode_);
    }
  }

  switch (b_mode_) {
    case kModeDefinitionFile: {
      const std::string dataId = std::to_string(this->DataId());
      const std::string name = FindDefinitionFile(dataId, this->DeviceType());
      if (name.empty()) {
        WriteDiagnosticLine("data_id:", dataId, " model:", this->DeviceType(), " b ini not found");
      }
      WriteDiagnosticLine("parse ini/yaml filename:", name);
      if (!name.empty()) LoadDefinitionFile(name);
      break;
    }
    case kModeThresholdIds: LoadThresholdAlarmIds(settings); break;
    case kModeThresholdTables: LoadThresholdTables(settings); break;
    default: break;
  }

  return Protocol::InitSetting(settings);
}

template bool UniDataDevice<ventaro_Data_t, SPModbus, kVentaroSpNumber>::InitSetting(
    const Json::Value&);

/*
 * Sets the data id before VentaroBase::InitSetting runs the settings load.
 */
#include "plugin/ventaro.hpp"

bool ventaro::InitSetting(const Json::Value& settings) {
  data_.dataId = DataId();
  return VentaroBase::InitSetting(settings);
}

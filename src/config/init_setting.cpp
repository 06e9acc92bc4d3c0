#include "plugin/ventaro_base.hpp"

template <class Data, class Protocol, int SpNumber>
bool UniDataDevice<Data, Protocol, SpNumber>::InitSetting(const Json::Value& settings) {
  data_.dataId = this->DataId();
  return Protocol::InitSetting(settings);
}

template bool VentaroBase::InitSetting(const Json::Value&);

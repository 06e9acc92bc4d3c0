#pragma once
#include "acquisition/data_record.hpp"
#include "plugin/host/sp_modbus.hpp"
#include "plugin/unidata_device.hpp"

// Number under which the host takes this board's record.
inline constexpr int kVentaroSpNumber = 5156;

using VentaroBase = UniDataDevice<ventaro_Data_t, SPModbus, kVentaroSpNumber>;

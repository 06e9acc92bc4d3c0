#pragma once
#include "acquisition/data_record.hpp"
#include "plugin/host/sp_modbus.hpp"
#include "plugin/unidata_device.hpp"

// Number under which the host takes this board's record.
inline constexpr int kVentaroSpNumber = 5156;

// Explicit instantiations of its members spell the template-id out: an alias
// is not allowed as their qualifier.
using VentaroBase = UniDataDevice<ventaro_Data_t, SPModbus, kVentaroSpNumber>;

#pragma once
#include <string>

#include "plugin/host/qzn_vdevice.hpp"

// The device's data view (command 801) as one line of JSON text; "null"
// while the device has none. problem tells why a text was refused.
std::string FetchDataView(QZNVDevice& device, std::string& problem);

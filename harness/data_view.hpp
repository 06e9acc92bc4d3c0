#pragma once
#include <json/value.h>

#include <optional>
#include <string>

#include "plugin/host/qzn_vdevice.hpp"

// The device's data view text (command 801) exactly as the plug-in writes
// it, byte for byte; nothing while the device has none.
std::optional<std::string> FetchViewText(QZNVDevice& device);

// The view text without the line end the plug-in's writer puts after the
// JSON value, for use as a value inside a line: "null" for none.
std::string ViewValueText(const std::optional<std::string>& text);

// The device's data view as a JSON value (null while there is none);
// problem tells why a text was refused.
Json::Value FetchDataView(QZNVDevice& device, std::string& problem);

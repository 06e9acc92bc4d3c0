#pragma once
#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What a device was configured with, told in one line after InitSetting so
// that a commissioning engineer sees a silent mode or a missing file at
// once, and a warning for each setting that will quietly do nothing.
struct ConfigurationReport {
  int mode = 1;
  std::string summary;                // "configured: data id 1, mode 1 (...), ..."
  std::vector<std::string> warnings;  // "warning: ..."
  // The definition file's analog signals: data-view label by signal id.
  std::map<std::string, std::string> labelsBySignalId;
};

// Reads the settings document and the definition file the plug-in's search
// finds (from the working directory) the way the plug-in does; alarmsAsked
// is --alarms. Lines without the "ventaro-host: " prefix.
ConfigurationReport DescribeConfiguration(const Json::Value& settings, std::uint32_t dataId,
                                          const std::string& model, bool alarmsAsked);

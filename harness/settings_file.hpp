#pragma once
#include <json/value.h>

#include <exception>
#include <string>

// Reads the settings document for InitSetting; an empty path gives an empty
// object.
bool ReadSettingsFile(const std::string& path, Json::Value& settings, std::string& error);

// One line for an error that InitSetting let through: the file it concerns
// and the problem. An error of the definition file names definitionPath,
// the file the plug-in found for the board (empty: none); any other names
// the settings file.
std::string DescribeInitSettingFailure(std::exception_ptr failure, const std::string& settingsPath,
                                       const std::string& definitionPath);

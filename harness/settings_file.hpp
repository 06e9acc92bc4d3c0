#pragma once
#include <json/value.h>

#include <exception>
#include <string>

// Reads the settings document for InitSetting; an empty path gives an empty
// object.
bool ReadSettingsFile(const std::string& path, Json::Value& settings, std::string& error);

// One line for an error that InitSetting let through: the file it concerns
// (the definition file when the error names it, else the settings file) and
// the problem.
std::string DescribeInitSettingFailure(std::exception_ptr failure, const std::string& settingsPath);

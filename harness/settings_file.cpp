/*
 * Loads the JSON settings that InitSetting takes, and turns an exception that InitSetting threw
 * into one line naming the file at fault. The exception's type decides between the two files: INI,
 * YAML and stream errors point at the definition file, JSON and other errors at the settings file.
 */
#include "settings_file.hpp"

#include <json/reader.h>
#include <yaml-cpp/exceptions.h>

#include <boost/property_tree/detail/file_parser_error.hpp>
#include <boost/property_tree/exceptions.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ios>

#include "one_line.hpp"

namespace {

std::string SettingsName(const std::string& path) {
  return path.empty() ? "the empty settings document" : "settings file " + path;
}

}  // namespace

bool ReadSettingsFile(const std::string& path, Json::Value& settings, std::string& error) {
  if (path.empty()) {
    settings = Json::Value(Json::objectValue);
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read settings file " + path + ": " + std::strerror(errno);
    return false;
  }
  Json::CharReaderBuilder builder;
  std::string problems;
  // Only JSON syntax is checked here, not whether the root is an object. The parser's report can
  // span several lines, hence OneLine.
  if (!Json::parseFromStream(builder, in, &settings, &problems)) {
    error = "settings file " + path + " is not valid JSON: " + OneLine(problems);
    return false;
  }
  return true;
}

// The failure must hold an exception, since rethrowing a null pointer is undefined.
std::string DescribeInitSettingFailure(std::exception_ptr failure, const std::string& settingsPath,
                                       const std::string& definitionPath) {
  const std::string settings = "InitSetting failed with " + SettingsName(settingsPath) + ": ";
  // Only a definition file is YAML or INI, and only reading one can fail
  // on the stream (a candidate that is a directory).
  const std::string definition =
      definitionPath.empty() ? settings
                             : "InitSetting failed on definition file " + definitionPath + ": ";
  // The handlers run from derived to base. file_parser_error is a ptree_error, and all the named
  // types derive from std::exception, so an earlier general handler would hide the file name and
  // line.
  try {
    std::rethrow_exception(failure);
  } catch (const boost::property_tree::file_parser_error& e) {
    return "InitSetting failed on definition file " + e.filename() + " line " +
           std::to_string(e.line()) + ": " + OneLine(e.message());
  } catch (const boost::property_tree::ptree_error& e) {
    return definition + "INI definition error: " + OneLine(e.what());
  } catch (const YAML::Exception& e) {
    return definition + "YAML definition error: " + OneLine(e.what());
  } catch (const std::ios_base::failure& e) {
    return definition + OneLine(e.what());
  } catch (const Json::Exception& e) {
    return settings + "JSON error: " + OneLine(e.what());
  } catch (const std::exception& e) {
    return settings + OneLine(e.what());
  } catch (...) {
    return settings + "unknown error";
  }
}

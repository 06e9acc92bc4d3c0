#pragma once
#include <unistd.h>

#include <string>

// Where a site places a board's definition file (mode 1), relative to the
// host's working directory. The plug-in reads the first that exists; the
// harness names that file when the plug-in refuses it.

enum class DefinitionBaseName { kDataId, kModel };

struct DefinitionPlace {
  const char* directory;
  DefinitionBaseName base;
  const char* extension;
};

// A file named after the board beats one named after the model, the site's
// own directory beats the vendor sub-directory, YAML beats INI.
inline constexpr DefinitionPlace kDefinitionSearchOrder[] = {
    {"./ini/", DefinitionBaseName::kDataId, ".yaml"},
    {"./ini/", DefinitionBaseName::kDataId, ".ini"},
    {"./ini/", DefinitionBaseName::kModel, ".yaml"},
    {"./ini/", DefinitionBaseName::kModel, ".ini"},
    {"./ini/ostrand/", DefinitionBaseName::kDataId, ".yaml"},
    {"./ini/ostrand/", DefinitionBaseName::kDataId, ".ini"},
    {"./ini/ostrand/", DefinitionBaseName::kModel, ".yaml"},
    {"./ini/ostrand/", DefinitionBaseName::kModel, ".ini"},
};
static_assert(sizeof kDefinitionSearchOrder / sizeof kDefinitionSearchOrder[0] == 8,
              "eight places to look");

// The definition file of the board with this data id (in decimal) and
// model, or an empty text when there is none.
inline std::string FindDefinitionFile(const std::string& dataId, const std::string& model) {
  for (const DefinitionPlace& place : kDefinitionSearchOrder) {
    std::string path = place.directory +
                       (place.base == DefinitionBaseName::kDataId ? dataId : model) +
                       place.extension;
    if (access(path.c_str(), F_OK) == 0) return path;
  }
  return {};
}

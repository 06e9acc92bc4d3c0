#include "config/definition_search.hpp"

#include <unistd.h>

namespace {

enum class BaseName { kDataId, kModel };

struct SearchCandidate {
  const char* directory;
  BaseName base;
  const char* extension;
};

// A file named after the board beats one named after the model, the site's
// own directory beats the vendor sub-directory, YAML beats INI.
constexpr SearchCandidate kSearchOrder[] = {
    {"./ini/", BaseName::kDataId, ".yaml"},         {"./ini/", BaseName::kDataId, ".ini"},
    {"./ini/", BaseName::kModel, ".yaml"},          {"./ini/", BaseName::kModel, ".ini"},
    {"./ini/ostrand/", BaseName::kDataId, ".yaml"}, {"./ini/ostrand/", BaseName::kDataId, ".ini"},
    {"./ini/ostrand/", BaseName::kModel, ".yaml"},  {"./ini/ostrand/", BaseName::kModel, ".ini"},
};
static_assert(sizeof kSearchOrder / sizeof kSearchOrder[0] == 8, "eight places to look");

}  // namespace

std::string FindDefinitionFile(const std::string& dataId, const std::string& model) {
  for (const SearchCandidate& candidate : kSearchOrder) {
    const std::string path = candidate.directory +
                             (candidate.base == BaseName::kDataId ? dataId : model) +
                             candidate.extension;
    if (access(path.c_str(), F_OK) == 0) return path;
  }
  return {};
}

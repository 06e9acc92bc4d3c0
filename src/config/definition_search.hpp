#pragma once
#include <string>

// The definition file a site placed for this board under ./ini/ (relative to
// the host's working directory), or an empty text when there is none.
std::string FindDefinitionFile(const std::string& dataId, const std::string& model);

/*
 * Ties a temporary directory and a change of working directory to object lifetimes, undoing each
 * in the destructor.
 */
#include "scratch_dir.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

ScratchDir::ScratchDir(const std::string& purpose) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("ventaro-" + purpose + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch directory " + pattern);
  }
  // mkdtemp has replaced the X's in place, so pattern now holds the real path.
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

InDirectory::InDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

InDirectory::~InDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

/*
 * Makes a uniquely named directory under the system's temporary path on construction and deletes
 * it with the object; File() only joins a name to that path and creates nothing.
 */
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

// A fresh directory for one test, removed with its content.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ventaro-harness-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    // Passing an error_code makes a failed removal report there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

#pragma once
#include <filesystem>
#include <string>

// A fresh directory under the system's temporary directory, named
// ventaro-PURPOSE-XXXXXX, removed with its content at the end. Throws
// std::runtime_error when it cannot be made.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& purpose = "scratch");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Makes a directory the working directory for a scope, as a host process
// started in a site's folder has it, and goes back to the previous one.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& directory);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

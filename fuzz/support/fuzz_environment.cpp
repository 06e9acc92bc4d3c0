#include "support/fuzz_environment.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "support/entry_guard.hpp"

namespace {

std::filesystem::path workDirectory;

void RemoveWorkDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(workDirectory, ignored);
}

// The plug-in's diagnostic lines would cost more time than the runs.
void SilenceStandardOutput() {
  const int devNull = open("/dev/null", O_WRONLY);
  if (devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) Finding("cannot silence standard output");
  close(devNull);
}

void MakeWorkDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ventaro-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Finding("cannot make a scratch directory");
  workDirectory = pattern;
  std::atexit(&RemoveWorkDirectory);
}

}  // namespace

const std::filesystem::path& WorkDirectory() {
  return workDirectory;
}

InWorkDirectory::InWorkDirectory() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(workDirectory);
}

InWorkDirectory::~InWorkDirectory() {
  std::filesystem::current_path(previous_);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  MakeWorkDirectory();
  return 0;
}

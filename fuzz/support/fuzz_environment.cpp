/*
 * Prepares the process before the first input: standard output goes to /dev/null and a scratch
 * directory is made for WorkDirectory() to hand out; a failure of either ends the run through
 * Finding().
 */
#include "support/fuzz_environment.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <optional>

#include "scratch_dir.hpp"
#include "support/entry_guard.hpp"

namespace {

// Empty until LLVMFuzzerInitialize() has run, so WorkDirectory() must not be called earlier.
std::optional<ScratchDir> workDirectory;

// The plug-in's diagnostic lines would cost more time than the runs.
void SilenceStandardOutput() {
  const int devNull = open("/dev/null", O_WRONLY);
  if (devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) Finding("cannot silence standard output");
  close(devNull);
}

void MakeWorkDirectory() {
  try {
    workDirectory.emplace("fuzz");
  } catch (const std::exception&) {
    Finding("cannot make a scratch directory");
  }
}

}  // namespace

std::filesystem::path WorkDirectory() {
  return workDirectory->Path();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  MakeWorkDirectory();
  return 0;
}

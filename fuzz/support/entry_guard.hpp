#pragma once
#include <exception>
#include <string>

// Fuzzing stops at a finding: it prints what was found and aborts, which
// libFuzzer and the replay tool both report with the input that caused it.
[[noreturn]] void Finding(const std::string& what);

// Errors of the JSON, YAML, INI and time libraries reach the host's caller
// by design (a bad settings document or definition file, a clock without a
// local time). Every other exception out of the plug-in is a finding.
bool IsDeliberateLibraryError(const std::exception& error);

// Runs one call into the plug-in: true when it returned, false when it
// ended with a deliberate library error.
template <class Call>
bool CallEntry(Call&& call) {
  try {
    call();
    return true;
  } catch (const std::exception& error) {
    if (!IsDeliberateLibraryError(error)) {
      Finding(std::string("exception out of the plug-in: ") + error.what());
    }
  } catch (...) {
    Finding("exception out of the plug-in that is no std::exception");
  }
  return false;
}

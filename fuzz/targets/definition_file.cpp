// LoadDefinitionFile on any YAML or INI text: the signal and alarm
// definitions a site writes by hand. A round completes in mode 1 afterwards,
// also after a file the loader refused (the host carries on polling), so
// what was loaded is walked by the analog checks and the alarm rules.
//
// Input: the form (even first byte: YAML, odd: INI), then the file's text.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/entry_guard.hpp"
#include "support/fuzz_device.hpp"
#include "support/fuzz_environment.hpp"
#include "support/view_checks.hpp"
#include "vhost/device_hooks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const char* extension = (input.Byte() & 1) == 0 ? ".yaml" : ".ini";
  const std::filesystem::path path = WorkDirectory() / (std::string("definition") + extension);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << input.Rest();

  FuzzDevice fuzz;
  ventaro& device = fuzz.device;
  vhost::AssignDataId(device, 12);
  CallEntry([&] { device.LoadDefinitionFile(path.string()); });
  CheckStillPolling(device);
  return 0;
}

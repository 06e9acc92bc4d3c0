// LoadFromCache with any stored bytes: the host's cache may hold a record of
// an older plug-in, a truncated one or a damaged one. A record of the right
// size completes a round, so the data view and the mode's checks see every
// register value the bytes can hold.
//
// Input: the check set-up (see ConfigureChecks), then the stored bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/entry_guard.hpp"
#include "support/fuzz_device.hpp"
#include "support/view_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  FuzzDevice fuzz;
  ventaro& device = fuzz.device;
  ConfigureChecks(device, input);
  const std::string stored = input.Rest();

  // Loaded twice: the second round meets the state the first one left, such
  // as standing threshold alarms and last reported values.
  for (int load = 0; load < 2; ++load) {
    bool taken = false;
    const bool returned = CallEntry([&] { taken = device.LoadFromCache(stored); });
    if (returned && taken != (stored.size() == sizeof(ventaro_Data_t))) {
      Finding("a stored record was taken or refused by mistake");
    }
    // The round replaces the time stamp only; the view and the checks read
    // the record and leave it as it was stored.
    if (taken && std::memcmp(&device.data_, stored.data(), offsetof(ventaro_Data_t, stamp)) != 0) {
      Finding("the loaded record changed beyond its time stamp");
    }
    FetchViewText(device);
    CheckValueQuery(device);
  }
  return 0;
}

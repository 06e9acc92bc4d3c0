#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "plugin/ventaro.hpp"
#include "support/fuzz_input.hpp"

// The device's clock during a fuzz run: it starts at the same instant for
// every input, so an input replays the same way; inputs may step it.
struct FuzzClock {
  static constexpr std::time_t kStart = 1'715'072'585;  // a plausible site date in 2024
  static inline std::time_t now = kStart;
  static std::time_t Read() { return now; }
};

// A new device for one input, with no host observer (nothing to record) and
// the fuzz clock.
class FuzzDevice {
 public:
  FuzzDevice();
  ~FuzzDevice();
  FuzzDevice(const FuzzDevice&) = delete;
  FuzzDevice& operator=(const FuzzDevice&) = delete;

  ventaro device;
};

// Sets the device up as a site could have configured it, from the input:
// the interface mode and, over labels the data view shows, analog signals
// with report rules and alarm ids (mode 1) or threshold tables (mode 5).
void ConfigureChecks(ventaro& device, FuzzInput& input);

// A command code: mostly the ones the device handles, sometimes any other.
int PickCommandCode(FuzzInput& input);

// A record of the right size with every register word set, for runs that
// need a round completed after their own input has been taken in.
std::string StoredRecord();

// The view of a device that has completed one round of StoredRecord(). A
// device builds its view only once a round has completed.
const Json::Value& ReferenceView();

#include <cstdint>
#include <cstring>

#include "control/command_handlers.hpp"

namespace control {

// The host learns how its last write went from whatever code it handles
// itself; it may overwrite out and written afterwards.
int ReportWriteOutcome(ventaro& device, const IoRequest& request) {
  const std::int32_t outcome = device.writeResult_;
  if (OutputRoom(request) >= sizeof outcome) {
    std::memcpy(request.out, &outcome, sizeof outcome);
    request.written = static_cast<int>(sizeof outcome);
  } else {
    request.written = 0;
  }
  return PassOn(device, request);
}

}  // namespace control

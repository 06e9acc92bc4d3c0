#include "console_setpoints.hpp"

SetpointCodec ConsoleSetpoints() {
  return {};
}

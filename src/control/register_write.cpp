/*
 * Sends the host's register writes to the board. Both handlers refuse short input before
 * BeginCommand, so a refused call leaves the line and the last outcome untouched. The expected
 * acknowledgement is stored before the write is issued.
 */
#include <cstring>
#include <vector>

#include "control/command_handlers.hpp"

namespace control {

int WriteSingleRegister(ventaro& device, const IoRequest& request) {
  if (InputWordCount(request) < 2) return kRequestRefused;
  const std::uint16_t address = InputWord(request, 0);
  const std::uint16_t value = InputWord(request, 1);
  BeginCommand(device, request.code);
  device.expectedEcho_ = value;
  device.modbus_write_register(address, value);
  return 0;
}

int WriteMultipleRegisters(ventaro& device, const IoRequest& request) {
  const int words = InputWordCount(request);
  if (words < 2) return kRequestRefused;
  const int count = words - 1;
  std::vector<unsigned short> values(static_cast<std::size_t>(count));
  // Skips the two address bytes: 8 input bytes make 4 words, so count is 3 and 6 bytes are copied.
  std::memcpy(values.data(), static_cast<const unsigned char*>(request.in) + 2,
              values.size() * sizeof(unsigned short));
  BeginCommand(device, request.code);
  // The board acknowledges a multiple write with the number of registers.
  device.expectedEcho_ = count;
  device.modbus_write_registers(InputWord(request, 0), count, values.data());
  return 0;
}

}  // namespace control

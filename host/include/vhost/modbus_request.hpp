#pragma once
#include <cstdint>
#include <vector>

namespace vhost {

// One Modbus master request that a device has queued for the host's line.
struct ModbusRequest {
  enum class Kind { ReadHolding, WriteSingle, WriteMultiple };
  Kind kind = Kind::ReadHolding;
  int address = 0;
  int count = 0;
  std::vector<std::uint16_t> values;
};

}  // namespace vhost

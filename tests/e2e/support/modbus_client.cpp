/*
 * Wraps one libmodbus TCP context, connected in the constructor and closed and freed in the
 * destructor.
 */
#include "support/modbus_client.hpp"

#include <modbus.h>

#include <cstdint>

namespace e2e {

// The last colon splits host from port.
ModbusClient::ModbusClient(const std::string& address, int timeoutMs)
    : ctx_(modbus_new_tcp_pi(address.substr(0, address.rfind(':')).c_str(),
                             address.substr(address.rfind(':') + 1).c_str())) {
  modbus_set_slave(ctx_, 1);
  const auto ms = static_cast<std::uint32_t>(timeoutMs);
  // libmodbus takes seconds and microseconds: 1500 ms becomes 1 and 500000.
  modbus_set_response_timeout(ctx_, ms / 1000, ms % 1000 * 1000);
  connected_ = modbus_connect(ctx_) == 0;
}

ModbusClient::~ModbusClient() {
  modbus_close(ctx_);
  modbus_free(ctx_);
}

int ModbusClient::Read(int reg) {
  std::uint16_t value = 0;
  // A register holds 0 to 65535, so -1 cannot be mistaken for a value.
  return modbus_read_registers(ctx_, reg, 1, &value) == 1 ? value : -1;
}

}  // namespace e2e

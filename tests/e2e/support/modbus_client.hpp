#pragma once
#include <string>

typedef struct _modbus modbus_t;

namespace e2e {

// A plain libmodbus master on the simulator's TCP address, unit 1, for
// tests that look at the board side without the plug-in.
class ModbusClient {
 public:
  explicit ModbusClient(const std::string& address, int timeoutMs = 1000);
  ~ModbusClient();
  ModbusClient(const ModbusClient&) = delete;
  ModbusClient& operator=(const ModbusClient&) = delete;

  bool Connected() const { return connected_; }
  // The register's value, or -1 with errno set.
  int Read(int reg);
  modbus_t* Ctx() const { return ctx_; }

 private:
  modbus_t* ctx_;
  bool connected_ = false;
};

}  // namespace e2e

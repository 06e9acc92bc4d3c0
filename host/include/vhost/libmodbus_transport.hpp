#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "vhost/transport.hpp"

typedef struct _modbus modbus_t;

namespace vhost {

// Where the board hangs and how the master talks to it.
struct LineSettings {
  enum class Kind { Tcp, Rtu };
  Kind kind = Kind::Tcp;
  std::string host;    // TCP: name or address of the board or its gateway
  std::string port;    // TCP: service or port number
  std::string device;  // RTU: serial device
  int baud = 9600;
  char parity = 'N';   // 'N', 'E' or 'O'; 8 data bits always
  int stopBits = 1;    // 1 or 2
  bool rs485 = false;  // serial port in RS-485 mode, RTS driven by the master
  int unit = 1;
  int timeoutMs = 1000;
  // Silence after a response before the next request; an RTU line keeps at
  // least the 3.5 characters that end a frame.
  int pauseMs = 0;
};

// "tcp 127.0.0.1:502" or "rtu /dev/ttyUSB0 9600 8N1", for messages.
std::string Describe(const LineSettings& settings);

// Turns a libmodbus errno into the kind of failure the exchange reports.
ExchangeResult ClassifyModbusError(int error, std::string detail);

// The host's Modbus master on a real line, through libmodbus: RTU on a
// serial device or Modbus TCP.
//
// A reply that comes after its request has timed out must never pass for the
// answer to a later request. After a failed exchange the TCP connection is
// dropped and made anew; on a serial line the master waits until the line
// has been quiet for one response timeout since the failure, then flushes.
class LibmodbusTransport : public ModbusTransport {
 public:
  explicit LibmodbusTransport(LineSettings settings);
  ~LibmodbusTransport() override;
  LibmodbusTransport(const LibmodbusTransport&) = delete;
  LibmodbusTransport& operator=(const LibmodbusTransport&) = delete;

  ExchangeResult Execute(const ModbusRequest& request, std::uint16_t* regs) override;
  // Opens the line, or reopens it after a failure; true while it is usable.
  bool Open() override;
  void SelectUnit(int unit) override;

  std::string OpenError() const override { return openError_; }

 private:
  using Clock = std::chrono::steady_clock;

  bool Connect();
  void Close();
  void PrepareForRequest();
  void SettleSerialLine();
  ExchangeResult Run(const ModbusRequest& request, std::uint16_t* regs);
  ExchangeResult WriteSingle(const ModbusRequest& request, std::uint16_t* regs);
  ExchangeResult Failed(const char* what);
  void AfterFailure(const ExchangeResult& failure);

  LineSettings settings_;
  modbus_t* ctx_ = nullptr;
  bool reconnect_ = false;   // TCP stream state unknown after a failure
  bool settle_ = false;      // serial line may still carry a late reply
  Clock::duration silence_;  // between a response and the next request
  Clock::time_point failedAt_;
  Clock::time_point lastExchange_;
  std::string openError_;
};

}  // namespace vhost

#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_image.hpp"
#include "fault_plan.hpp"
#include "pacing.hpp"
#include "stop_signal.hpp"

typedef struct _modbus modbus_t;

// A fault for one unit, or for every unit of the line (each counting its
// own requests).
struct UnitFault {
  std::optional<int> unit;
  Fault fault;
};

// A register the board changes by itself while it serves: the scenario's
// next step, as a sensor's reading or an alarm bit changes on a real board.
struct TimedStep {
  std::optional<int> unit;  // none: every unit
  double afterSeconds = 0;  // from the start of serving
  std::string setting;      // REG=VALUE
};

struct ServerSettings {
  bool tcp = true;
  std::string host;  // TCP: address to listen on
  std::string port;  // TCP: port, 0 for a free one
  std::string device;
  int baud = 9600;
  char parity = 'N';
  std::vector<UnitFault> faults;  // played in the order given
  bool pace = false;              // RTU: replies at the baud rate's speed
  std::vector<TimedStep> steps;   // in time order
};

// The Modbus slave side of the boards on one line: an RS-485 bus of several
// units, or a gateway in front of them. Serves TCP clients one after another,
// or one serial line, until a stop signal.
class BoardServer {
 public:
  // The boards by unit id; each keeps its own registers and fault counts.
  BoardServer(const std::map<int, BoardImage*>& boards, ServerSettings settings);
  ~BoardServer();
  BoardServer(const BoardServer&) = delete;
  BoardServer& operator=(const BoardServer&) = delete;

  // Listens on the TCP address or opens the serial device.
  bool Start(std::string& error);
  // HOST:PORT actually listened on, or the serial device.
  const std::string& Address() const { return address_; }
  // Serves until stopped; false with error when the line is lost.
  bool Serve(const StopSignal& stop, std::string& error);

 private:
  enum class Wake { Readable, Stop };
  Wake WaitFor(int fd, const StopSignal& stop) const;
  bool ServeTcp(const StopSignal& stop, std::string& error);
  bool ServeRtu(const StopSignal& stop, std::string& error);
  // Serves one TCP client until it leaves; false when a stop came.
  bool ServeClient(const StopSignal& stop);
  // Every request that reaches the board is answered here, and only here.
  // False when the fault plan closes the connection instead.
  bool Reply(const std::uint8_t* query, int length);
  struct Unit {
    BoardImage* board;
    FaultPlan faults;
  };
  bool Suffer(const Unit& unit, int id, const Fault& fault, int firstRegister,
              const std::uint8_t* query, int length);
  // Puts a reply on the line: at once, or on a paced line at the line's speed.
  void Send(const std::function<void()>& reply);
  // What the board answers, written to the context's descriptor at once.
  void Answer(const BoardImage& board, const std::uint8_t* query, int length);
  // Applies the steps whose time has come, before a request is answered.
  void TakeDueSteps();

  ServerSettings settings_;
  std::map<int, Unit> units_;
  modbus_t* ctx_ = nullptr;
  int listener_ = -1;
  std::string address_;
  std::unique_ptr<LinePacing> pacing_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::size_t stepsTaken_ = 0;
};

#pragma once
#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/host/sp_modbus.hpp"
#include "vhost/transport.hpp"
#include "view/member_rows.hpp"

// A register write that the operator asks the board for on the command line.
struct RegisterWrite {
  enum class Kind { Single, Multiple };
  Kind kind = Kind::Single;
  std::optional<std::uint32_t> dataId;  // the board, given as DATA_ID: in front
  std::uint16_t address = 0;
  std::vector<std::uint16_t> values;
  const view::MemberRow* setPoint = nullptr;  // a set-point written by its label
};

// A multiple write carries at most this many registers in one Modbus frame.
inline constexpr std::size_t kMostRegistersPerWrite = 123;

// ADDR=VALUE for a single write, ADDR=V1,V2,... for a multiple write; each
// number 0 to 65535, decimal or 0x hexadecimal, or down to -32768 for a
// register the board reads as signed; DATA_ID: in front names the board of a
// site. Nothing, with a one-line reason, for a text that is not one.
std::optional<RegisterWrite> ParseRegisterWrite(RegisterWrite::Kind kind, const std::string& text,
                                                std::string& error);

// Empty when every register of the write is a set-point; otherwise a line
// telling which is not, for a write that needs --force.
std::string OutsideSetPoints(const RegisterWrite& write);

// How one write went, as the device tells it.
struct WriteOutcome {
  bool sent = false;
  std::int32_t result = -1;  // the device's write outcome: -1 none, 1 as expected, 3 differs
  std::string problem;       // why the write did not get an acknowledgement read back
  bool AcknowledgedAsExpected() const { return sent && problem.empty() && result == 1; }
};

// Sends the write as the host does (command 206 or 210), runs the exchange on
// the line, and reads the outcome back through a command code the device
// passes on to the host.
WriteOutcome ExecuteRegisterWrite(SPModbus& device, vhost::ModbusTransport& line,
                                  const RegisterWrite& write);

// {"write":"single","address":100,"values":[1],"result":1}, with "error"
// added when there is a problem. A set-point's line names it and its value
// first, {"set":"空调联动温度","value":26.5,"address":96,...}, and, once
// sent, tells what the view showed next: "read_back" (JSON text, null when
// no round came after the write).
std::string FormatWriteLine(const RegisterWrite& write, const WriteOutcome& outcome,
                            const std::string& readBack = "null");

// The writes of one run: those of the command line, and commands added while
// the rounds run. Each is sent once, in the order given, after a completed
// round: the device then has valid data and an idle line.
class WritePlan {
 public:
  explicit WritePlan(std::vector<RegisterWrite> writes);

  void Add(RegisterWrite write);
  // Sends every write added since the last call; one line per raw write.
  // A set-point acknowledged waits for ReadBack.
  std::vector<std::string> SendPending(SPModbus& device, vhost::ModbusTransport& line);
  // After the next completed round: the lines of the set-points sent before
  // it, with the value its view shows.
  std::vector<std::string> ReadBack(const Json::Value& view);
  // At the end: one line per write never sent, because no round completed
  // after it was given, and per set-point no round read back.
  std::vector<std::string> UnsentLines();
  // "ventaro-host: writes: 2 acknowledged, 1 not acknowledged as expected";
  // empty when no write was asked for.
  std::string SummaryLine() const;
  bool AllAcknowledged() const;
  bool Empty() const { return pending_.empty() && awaitingReadBack_.empty(); }
  bool HasPending() const { return !pending_.empty(); }
  int Count() const { return acknowledged_ + notAcknowledged_ + static_cast<int>(pending_.size()); }
  int AcknowledgedCount() const { return acknowledged_; }

 private:
  struct Sent {
    RegisterWrite write;
    WriteOutcome outcome;
  };
  std::vector<RegisterWrite> pending_;
  std::vector<Sent> awaitingReadBack_;
  int acknowledged_ = 0;
  int notAcknowledged_ = 0;
};

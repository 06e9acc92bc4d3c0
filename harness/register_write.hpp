#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/host/sp_modbus.hpp"
#include "vhost/transport.hpp"

// A register write that the operator asks the board for on the command line.
struct RegisterWrite {
  enum class Kind { Single, Multiple };
  Kind kind = Kind::Single;
  std::optional<std::uint32_t> dataId;  // the board, given as DATA_ID: in front
  std::uint16_t address = 0;
  std::vector<std::uint16_t> values;
};

// A multiple write carries at most this many registers in one Modbus frame.
inline constexpr std::size_t kMostRegistersPerWrite = 123;

// ADDR=VALUE for a single write, ADDR=V1,V2,... for a multiple write; each
// number 0 to 65535, decimal or 0x hexadecimal; DATA_ID: in front names the
// board of a site. Nothing, with a one-line reason, for a text that is not
// one.
std::optional<RegisterWrite> ParseRegisterWrite(RegisterWrite::Kind kind, const std::string& text,
                                                std::string& error);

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
// added when there is a problem.
std::string FormatWriteLine(const RegisterWrite& write, const WriteOutcome& outcome);

// The writes of one run, sent once, in command-line order, after the first
// completed round: the device then has valid data and an idle line.
class WritePlan {
 public:
  explicit WritePlan(std::vector<RegisterWrite> writes) : writes_(std::move(writes)) {}

  // The first call sends every write and gives one line per write; later
  // calls do nothing.
  std::vector<std::string> SendOnce(SPModbus& device, vhost::ModbusTransport& line);
  // One line per write that was never sent, because no round completed.
  std::vector<std::string> UnsentLines() const;
  // "ventaro-host: writes: 2 acknowledged, 1 not acknowledged as expected";
  // empty when no write was asked for.
  std::string SummaryLine() const;
  bool AllAcknowledged() const;
  bool Empty() const { return writes_.empty(); }
  std::size_t Count() const { return writes_.size(); }
  std::size_t AcknowledgedCount() const;

 private:
  std::vector<RegisterWrite> writes_;
  std::vector<WriteOutcome> outcomes_;
};

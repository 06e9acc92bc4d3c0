#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "vhost/transport.hpp"

namespace vhost {

// A board image in memory for tests: serves holding registers, applies
// writes, and fails chosen requests. A request a slave would refuse (too many
// registers, or registers past the end of the image) gets the exception reply
// a slave gives.
class ScriptedTransport : public ModbusTransport {
 public:
  ScriptedTransport() : registers(65536, 0) {}

  ExchangeResult Execute(const ModbusRequest& request, std::uint16_t* regs) override;
  void SelectUnit(int id) override { unit = id; }

  // The request with this index (0-based, counting every request) fails.
  void FailAt(int index, ExchangeResult failure) { failures_[index] = std::move(failure); }
  // Replaces the acknowledgement words of the next write.
  void ForceAck(std::vector<std::uint16_t> words) { forcedAck_ = std::move(words); }

  std::vector<std::uint16_t> registers;
  std::vector<ModbusRequest> requests;
  // The unit each request went to, and the one selected now.
  std::vector<int> requestUnits;
  int unit = 1;

 private:
  ExchangeResult Refusal(const ModbusRequest& request) const;

  std::map<int, ExchangeResult> failures_;
  std::vector<std::uint16_t> forcedAck_;
};

}  // namespace vhost

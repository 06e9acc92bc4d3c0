#include "vhost/scripted_transport.hpp"

#include <algorithm>

namespace vhost {

ExchangeResult ScriptedTransport::Execute(const ModbusRequest& request, std::uint16_t* regs) {
  const int index = static_cast<int>(requests.size());
  requests.push_back(request);
  requestUnits.push_back(unit);
  if (auto it = failures_.find(index); it != failures_.end()) return it->second;

  const auto at = static_cast<std::size_t>(request.address);
  switch (request.kind) {
    case ModbusRequest::Kind::ReadHolding:
      std::copy_n(registers.begin() + static_cast<std::ptrdiff_t>(at), request.count, regs);
      break;
    case ModbusRequest::Kind::WriteSingle:
      registers[at] = request.values[0];
      regs[0] = request.values[0];
      break;
    case ModbusRequest::Kind::WriteMultiple:
      std::copy(request.values.begin(), request.values.end(),
                registers.begin() + static_cast<std::ptrdiff_t>(at));
      regs[0] = 16;
      regs[1] = static_cast<std::uint16_t>(request.count);
      break;
  }
  if (!forcedAck_.empty()) {
    std::copy(forcedAck_.begin(), forcedAck_.end(), regs);
    forcedAck_.clear();
  }
  return ExchangeResult::Success();
}

}  // namespace vhost

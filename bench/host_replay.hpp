#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "plugin/ventaro.hpp"

namespace bench {

// The stand-in host's share of a round: the host calls that one round of a
// device makes, recorded once and then made again with the same arguments,
// without the plug-in around them. What a round costs beyond this is the
// plug-in's own.
class HostReplay {
 public:
  // Runs one round of the device with a call log and keeps its host calls.
  HostReplay(ventaro& device, const std::vector<std::uint16_t>& board);

  // The recorded calls, each read answered from the board, then the rule
  // queue emptied, its room kept as a host keeps it. How round completion
  // sizes and gives back that room is the plug-in's choice and its cost.
  void Run();

 private:
  ventaro& device_;
  const std::vector<std::uint16_t>& board_;
  std::vector<std::function<void()>> calls_;
};

}  // namespace bench

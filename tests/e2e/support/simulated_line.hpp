#pragma once
#include <memory>
#include <string>
#include <vector>

#include "support/tools.hpp"

namespace e2e {

// ventaro-sim on a loopback TCP port, or on the board side of a socat pty
// pair, with the harness's options for the same line. The board can be
// stopped and started again on the same line, as when a gateway or a board
// is switched off and on.
class SimulatedLine {
 public:
  SimulatedLine(const ScratchDir& dir, bool rtu, std::vector<std::string> simArgs);
  bool Ready() const { return sim_ != nullptr && sim_->Ready(); }
  // --tcp HOST:PORT or --rtu DEVICE.
  std::vector<std::string> HostArgs() const;
  // SIGTERM to the board; its exit status.
  int StopBoard();
  // A fresh board, with the same arguments, where the last one was.
  bool StartBoardAgain();
  // What the board told on standard error.
  std::string BoardErr() const;

 private:
  const ScratchDir& dir_;
  std::vector<std::string> simArgs_;
  std::unique_ptr<PtyPair> pty_;
  std::unique_ptr<Simulator> sim_;
  std::string tcpAddress_;
};

}  // namespace e2e

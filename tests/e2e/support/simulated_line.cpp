/*
 * Keeps a simulated board on a line that outlasts it, so that the board can be replaced while the
 * host's arguments stay valid. The pty pair or the TCP address found at the first start belongs to
 * the line and is reused for later boards. StopBoard needs a simulator to exist, so check Ready
 * first.
 */
#include "support/simulated_line.hpp"

namespace e2e {

SimulatedLine::SimulatedLine(const ScratchDir& dir, bool rtu, std::vector<std::string> simArgs)
    : dir_(dir), simArgs_(std::move(simArgs)) {
  std::vector<std::string> args = simArgs_;
  if (rtu) {
    pty_ = std::make_unique<PtyPair>(dir);
    // sim_ stays null here, which makes Ready false.
    if (!pty_->Ready()) return;
    args.insert(args.end(), {"--rtu", pty_->BoardSide()});
  } else {
    args.insert(args.end(), {"--tcp", "127.0.0.1:0"});
  }
  sim_ = std::make_unique<Simulator>(dir, args);
  // Port 0 let the system choose; the address the simulator printed is kept for restarts.
  if (!rtu) tcpAddress_ = sim_->Address();
}

std::vector<std::string> SimulatedLine::HostArgs() const {
  if (pty_ != nullptr) return {"--rtu", pty_->HostSide()};
  return {"--tcp", tcpAddress_};
}

int SimulatedLine::StopBoard() {
  return sim_->Stop();
}

bool SimulatedLine::StartBoardAgain() {
  std::vector<std::string> args = simArgs_;
  if (pty_ != nullptr) {
    args.insert(args.end(), {"--rtu", pty_->BoardSide()});
  } else {
    args.insert(args.end(), {"--tcp", tcpAddress_});
  }
  // The new board starts before the assignment destroys the old one, so call StopBoard first to
  // free the line.
  sim_ = std::make_unique<Simulator>(dir_, args);
  return Ready();
}

std::string SimulatedLine::BoardErr() const {
  return ReadFile(dir_.File("sim.err"));
}

}  // namespace e2e

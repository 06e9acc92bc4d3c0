/*
 * Owns the lines of a site and runs them from a common start time until all have ended. Each line
 * calls back when it ends, and the last one makes the event descriptor readable for whoever waits
 * on it. Lines are added before Start; StopAndJoin fixes the end time.
 */
#include "site.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

Site::Site() : finishedFd_(eventfd(0, EFD_CLOEXEC)) {}

Site::~Site() {
  // The lines are joined before the close because their callbacks write to this descriptor.
  StopAndJoin();
  if (finishedFd_ >= 0) close(finishedFd_);
}

Line& Site::Add(std::unique_ptr<Line> line) {
  lines_.push_back(std::move(line));
  return *lines_.back();
}

std::vector<Board*> Site::Boards() const {
  std::vector<Board*> boards;
  for (const auto& line : lines_) {
    for (const auto& board : line->Boards()) boards.push_back(board.get());
  }
  return boards;
}

Board* Site::FindBoard(std::uint32_t dataId) const {
  for (Board* board : Boards()) {
    if (board->Config().dataId == dataId) return board;
  }
  return nullptr;
}

void Site::Start(int rounds) {
  rounds_ = rounds;
  // Set before the first line starts, or a line that ends quickly would count down from the wrong
  // number.
  running_ = lines_.size();
  started_ = Clock::now();
  // With no lines no callback comes, so the descriptor is signalled here.
  if (lines_.empty()) {
    const std::uint64_t one = 1;
    (void)!write(finishedFd_, &one, sizeof one);
  }
  for (const auto& line : lines_) {
    line->Start(rounds, started_, [this] {
      if (--running_ == 0) {
        const std::uint64_t one = 1;
        (void)!write(finishedFd_, &one, sizeof one);
      }
    });
  }
}

void Site::StopAndJoin() {
  // All lines are asked first, so they wind down together instead of one after another.
  for (const auto& line : lines_) line->Stop();
  for (const auto& line : lines_) line->Join();
  // Keeps the first end time when the destructor calls this again; a site never started gets none.
  if (ended_ == Clock::time_point{} && started_ != Clock::time_point{}) ended_ = Clock::now();
}

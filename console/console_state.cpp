/*
 * Keeps the latest snapshot of each board and a bounded list of diagnostic lines behind one mutex.
 * Publishing either bumps the version and wakes the waiters; readers receive copies, so they hold
 * no lock after the call. A live reader passes the version it last got back to WaitForChange.
 */
#include "console_state.hpp"

namespace console {

void ConsoleState::Publish(BoardSnapshot snapshot) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::uint32_t id = snapshot.dataId;
    // An id enters order_ and boards_ under the same lock, so the at() in Boards always finds it.
    if (boards_.find(id) == boards_.end()) order_.push_back(id);
    boards_[id] = std::move(snapshot);
    ++version_;
  }
  changed_.notify_all();
}

void ConsoleState::AddDiagLine(DiagLine line) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    diag_.push_back(std::move(line));
    if (diag_.size() > kDiagLinesKept) diag_.pop_front();
    ++version_;
  }
  changed_.notify_all();
}

std::vector<BoardSnapshot> ConsoleState::Boards() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<BoardSnapshot> boards;
  boards.reserve(order_.size());
  for (const std::uint32_t id : order_) boards.push_back(boards_.at(id));
  return boards;
}

std::optional<BoardSnapshot> ConsoleState::Board(std::uint32_t dataId) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = boards_.find(dataId);
  if (it == boards_.end()) return std::nullopt;
  return it->second;
}

std::vector<DiagLine> ConsoleState::DiagLines(std::uint32_t dataId, std::size_t most) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<DiagLine> lines;
  // Walks from the newest line back and then reverses: with five matching lines and most at 2 it
  // collects 5, 4 and returns 4, 5.
  for (auto it = diag_.rbegin(); it != diag_.rend() && lines.size() < most; ++it) {
    if (dataId == 0 || it->dataId == 0 || it->dataId == dataId) lines.push_back(*it);
  }
  return {lines.rbegin(), lines.rend()};
}

std::uint64_t ConsoleState::Version() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return version_;
}

std::uint64_t ConsoleState::WaitForChange(std::uint64_t seen,
                                          std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is tested before waiting, so a change made since the caller's last look is not
  // missed. After Close each call returns at once, even with an unchanged version.
  changed_.wait_for(lock, timeout, [&] { return version_ != seen || closed_; });
  return version_;
}

void ConsoleState::Close() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool ConsoleState::Closed() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

}  // namespace console

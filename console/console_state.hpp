#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model.hpp"

namespace console {

// One line the plug-in wrote on standard output, with the board whose line
// thread wrote it (0 when the host cannot tell).
struct DiagLine {
  std::int64_t at = 0;
  std::uint32_t dataId = 0;
  std::string text;
};

// The boards as their line threads last published them, and the plug-in's
// recent diagnostic lines. Line threads publish; HTTP threads copy. Every
// change bumps a version, so a live stream waits for the next one.
class ConsoleState {
 public:
  static constexpr std::size_t kDiagLinesKept = 500;

  // Boards are listed in the order they were first published.
  void Publish(BoardSnapshot snapshot);
  void AddDiagLine(DiagLine line);

  std::vector<BoardSnapshot> Boards() const;
  std::optional<BoardSnapshot> Board(std::uint32_t dataId) const;
  // The newest lines of the board (and those no board could be told for),
  // oldest first; dataId 0 gives every line.
  std::vector<DiagLine> DiagLines(std::uint32_t dataId, std::size_t most) const;

  std::uint64_t Version() const;
  // Waits until the version differs from seen, the state closes or the
  // time-out passes; returns the version then.
  std::uint64_t WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout) const;
  // Wakes every waiter for good: the host is stopping.
  void Close();
  bool Closed() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::uint32_t> order_;
  std::map<std::uint32_t, BoardSnapshot> boards_;
  std::deque<DiagLine> diag_;
  std::uint64_t version_ = 0;
  bool closed_ = false;
};

}  // namespace console

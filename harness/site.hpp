#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "line.hpp"

// Every line of a site, run together in one process: one thread per line,
// started at once, ended together.
class Site {
 public:
  using Clock = std::chrono::steady_clock;

  Site();
  ~Site();
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  Line& Add(std::unique_ptr<Line> line);
  const std::vector<std::unique_ptr<Line>>& Lines() const { return lines_; }
  std::vector<Board*> Boards() const;
  // Null when no board has the data id.
  Board* FindBoard(std::uint32_t dataId) const;

  // Starts every line: each board runs `rounds` rounds (0: until Stop).
  void Start(int rounds);
  // Readable once every line has ended by itself.
  int FinishedFd() const { return finishedFd_; }
  // Asks every line to end after its round under way, and waits for them.
  void StopAndJoin();

  Clock::time_point Started() const { return started_; }
  Clock::time_point Ended() const { return ended_; }
  int Rounds() const { return rounds_; }

 private:
  std::vector<std::unique_ptr<Line>> lines_;
  std::atomic<std::size_t> running_{0};
  int finishedFd_;
  int rounds_ = 0;
  Clock::time_point started_{};
  Clock::time_point ended_{};
};

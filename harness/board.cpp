/*
 * Holds one board's command queue, its snapshot and its round statistics. Other threads add
 * commands with Enqueue, which wakes the line; the line then takes them out and runs them against
 * the device. The mutex covers the queue and the snapshot, while atomic counters let the line
 * check for work without locking. Each change to the queue also updates the counters and the
 * snapshot's queue length under the same lock.
 */
#include "board.hpp"

#include <cmath>

#include "data_view.hpp"

namespace {
thread_local std::uint32_t drivenOnThisThread = 0;
}  // namespace

std::uint32_t Board::DrivenOnThisThread() {
  return drivenOnThisThread;
}

// Remembers the earlier id and puts it back at the end, so nested Driving objects on a thread
// unwind correctly.
Board::Driving::Driving(const Board& board) : previous_(drivenOnThisThread) {
  drivenOnThisThread = board.Config().dataId;
}

Board::Driving::~Driving() {
  drivenOnThisThread = previous_;
}

Board::Board(BoardConfig config, std::string lineName, std::unique_ptr<SPModbus> device)
    : config_(std::move(config)), lineName_(std::move(lineName)), device_(std::move(device)) {
  snapshot_.dataId = config_.dataId;
  snapshot_.line = lineName_;
  snapshot_.unit = config_.unit;
  snapshot_.intervalSeconds = config_.intervalSeconds;
}

Board::~Board() = default;

void Board::Enqueue(BoardCommand command) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (command.abandonsRound) ++abandoning_;
    commands_.push_back(std::move(command));
    ++queued_;
    snapshot_.queuedCommands = commands_.size();
  }
  // Called after the lock is released, so a woken thread does not run into a mutex still held
  // here.
  if (wakeLine_) wakeLine_();
}

BoardSnapshot Board::Snapshot() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return snapshot_;
}

std::deque<BoardCommand> Board::TakeCommands(bool abandoningOnly) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::deque<BoardCommand> taken;
  // True takes the whole queue in order, commands that abandon nothing included, so no abandoning
  // one is left to count. With view, write, view queued, false takes just the first view and
  // leaves the other two.
  if (abandoningOnly) {
    taken.swap(commands_);
    abandoning_ = 0;
  } else {
    // Only what may run between two exchanges of a round; a write keeps its
    // place, and those behind it stay behind it.
    while (!commands_.empty() && !commands_.front().abandonsRound) {
      taken.push_back(std::move(commands_.front()));
      commands_.pop_front();
    }
  }
  queued_ = static_cast<int>(commands_.size());
  snapshot_.queuedCommands = commands_.size();
  return taken;
}

void Board::RunCommands(vhost::ModbusTransport& line, bool abandoningOnly) {
  line.SelectUnit(config_.unit);
  // The commands run after TakeCommands has released the mutex, so a command may itself call
  // Enqueue or Snapshot without a deadlock.
  for (BoardCommand& command : TakeCommands(abandoningOnly)) command.run(*this, line);
}

void Board::RecordRound(const RoundReport& report) {
  summary_.Add(report);
  // The lag is in seconds, so 0.0123 s is counted under key 123.
  ++lagCounts_[std::llround(report.lag.count() * 10'000)];
  std::string view;
  // The text exactly as the plug-in writes it: the console hands it out
  // unchanged.
  if (report.completed && keepViews_) view = ViewValueText(FetchViewText(*device_));
  const std::lock_guard<std::mutex> lock(mutex_);
  ++(report.completed ? snapshot_.roundsCompleted : snapshot_.roundsFailed);
  snapshot_.lastRound = report;
  if (report.completed && keepViews_) snapshot_.lastView = std::move(view);
}

std::int64_t Board::RoundsPlanned(Clock::time_point end, int roundLimit) const {
  std::int64_t planned = roundsRun_;
  // The first round starts at once, hence the + 1: with an interval of 5 s and a span of 12 s,
  // rounds start at 0, 5 and 10, which makes 3. Without an interval or a span, the rounds actually
  // run are the plan.
  if (config_.intervalSeconds > 0 && end > firstStart_) {
    const double span = std::chrono::duration<double>(end - firstStart_).count();
    planned = static_cast<std::int64_t>(std::floor(span / config_.intervalSeconds)) + 1;
  }
  if (roundLimit > 0 && planned > roundLimit) planned = roundLimit;
  return planned;
}

#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "json_line.hpp"
#include "plugin/host/sp_modbus.hpp"
#include "round_run.hpp"
#include "round_summary.hpp"
#include "vhost/transport.hpp"

class Board;

// What configures one board: where it answers and how the host sets its
// device up.
struct BoardConfig {
  std::uint32_t dataId = 1;
  int unit = 1;
  std::string settingsPath;  // empty: an empty settings object
  double intervalSeconds = 5;
};

// Work for a board's device that runs on its line's thread, never beside a
// poll operation of the same device: a register write, a view request, a
// command typed by an operator. A command that abandons the round (a write)
// runs at the next exchange of a round under way and ends that round there,
// as the write's tag replaces the round's on the board; one that does not
// (a view request) waits for a step between two exchanges and leaves the
// round to go on. Either runs at once while the board is idle.
struct BoardCommand {
  bool abandonsRound = true;
  std::function<void(Board& board, vhost::ModbusTransport& line)> run;
};

// A board's state as another thread may read it at any time.
struct BoardSnapshot {
  std::uint32_t dataId = 0;
  std::string line;
  int unit = 0;
  double intervalSeconds = 0;
  int roundsCompleted = 0;
  int roundsFailed = 0;
  bool polling = false;   // a round is under way
  RoundReport lastRound;  // number 0 before the first round
  std::string lastView;   // the 801 text after the last completed round, when kept
  std::size_t queuedCommands = 0;
};

// One board of the site: its device (one create() of the provider), its
// configuration and schedule, its statistics and its command queue. The
// device is driven only by the board's line thread once the line runs.
class Board {
 public:
  using Clock = std::chrono::steady_clock;
  using Hook = std::function<void(Board& board, const RoundReport& report)>;

  Board(BoardConfig config, std::string lineName, std::unique_ptr<SPModbus> device);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const BoardConfig& Config() const { return config_; }
  const std::string& LineName() const { return lineName_; }
  // The device; from another thread only before its line starts or after
  // it has ended.
  SPModbus& Device() { return *device_; }

  // "data_id" and "line" in site mode, for every output line about this
  // board; none for a single board, whose lines keep their plain form.
  const std::vector<LineMember>& Origin() const { return origin_; }
  void SetOrigin(std::vector<LineMember> origin) { origin_ = std::move(origin); }
  // "room-a/101: " in site mode, empty for a single board: goes after
  // "ventaro-host: " in the status lines and the summary.
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  // Hooks run on the line's thread after each round (every one, then the
  // completed ones), in the order added; add them before the line starts.
  void AfterEachRound(Hook hook) { eachRound_.push_back(std::move(hook)); }
  void AfterCompletedRound(Hook hook) { completedRound_.push_back(std::move(hook)); }

  // The line thread keeps a copy of the data view (command 801) after each
  // completed round for Snapshot; off by default.
  void KeepViews(bool keep) { keepViews_ = keep; }

  // Queues a command; any thread.
  void Enqueue(BoardCommand command);
  // Any thread.
  BoardSnapshot Snapshot() const;
  // Rounds counted for the summary; read after the line has ended.
  const RoundSummary& Summary() const { return summary_; }
  // Round start lag counted per tenth of a millisecond.
  const std::map<std::int64_t, std::int64_t>& LagCounts() const { return lagCounts_; }
  // Rounds the schedule asked for up to `end`, given the run's round limit.
  std::int64_t RoundsPlanned(Clock::time_point end, int roundLimit) const;

  // The data id of the board whose device the calling thread drives now, 0
  // for none: the plug-in's diagnostic lines name no device, but a thread
  // drives one device at a time.
  static std::uint32_t DrivenOnThisThread();
  // Marks the calling thread as driving the board while it lives.
  class Driving {
   public:
    explicit Driving(const Board& board);
    ~Driving();
    Driving(const Driving&) = delete;
    Driving& operator=(const Driving&) = delete;

   private:
    std::uint32_t previous_;
  };

 private:
  friend class Line;

  // Called by the line.
  void Attach(std::function<void()> wakeLine) { wakeLine_ = std::move(wakeLine); }
  // Lock-free peeks for the steps of a round.
  bool HasCommands() const { return queued_.load() > 0; }
  bool HasAbandoningCommand() const { return abandoning_.load() > 0; }
  std::deque<BoardCommand> TakeCommands(bool abandoningOnly);
  void RunCommands(vhost::ModbusTransport& line, bool abandoningOnly);
  void RecordRound(const RoundReport& report);

  BoardConfig config_;
  std::string lineName_;
  std::unique_ptr<SPModbus> device_;
  std::vector<LineMember> origin_;
  std::string tag_;
  std::vector<Hook> eachRound_;
  std::vector<Hook> completedRound_;
  bool keepViews_ = false;
  std::function<void()> wakeLine_;

  // Schedule, on the line thread only.
  Clock::time_point firstStart_{};
  Clock::time_point nextStart_{};
  int roundsRun_ = 0;

  // Statistics: written by the line thread; the summary reads them after
  // the line has ended.
  RoundSummary summary_;
  std::map<std::int64_t, std::int64_t> lagCounts_;

  mutable std::mutex mutex_;  // guards what follows
  std::deque<BoardCommand> commands_;
  std::atomic<int> queued_{0};
  std::atomic<int> abandoning_{0};
  BoardSnapshot snapshot_;
};

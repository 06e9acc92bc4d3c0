#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board.hpp"
#include "line_printer.hpp"
#include "vhost/libmodbus_transport.hpp"

// A line's state as another thread may read it at any time.
struct LineSnapshot {
  std::string name;
  std::string address;  // "tcp 127.0.0.1:1502", "rtu /dev/ttyUSB0 9600 8N1"
  bool open = false;
  std::chrono::duration<double> busy{};     // time spent in rounds and commands
  std::chrono::duration<double> elapsed{};  // since the line started
};

// One serial line or gateway connection, and the boards on it. The line has
// a thread of its own; a serial line carries one exchange at a time, so the
// boards take it in turn, each at its own interval, and a board's commands
// run on the same thread between that board's exchanges. A board that is
// slow or silent costs its line only its own timeouts, and no other line at
// all.
class Line {
 public:
  using Clock = std::chrono::steady_clock;

  // The transport is the line's Modbus master; describe names it in messages.
  Line(std::string name, std::string describe, std::unique_ptr<vhost::ModbusTransport> transport,
       LinePrinter& messages);
  ~Line();
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  const std::string& Name() const { return name_; }
  // Before Start.
  Board& Add(std::unique_ptr<Board> board);
  const std::vector<std::unique_ptr<Board>>& Boards() const { return boards_; }
  // The line's master; from another thread only before Start or after Join.
  vhost::ModbusTransport& Transport() { return *transport_; }

  // Opens the line before the run; false, with a message naming the line,
  // when it cannot be opened. The run retries it at its boards' intervals.
  bool OpenFirst(std::string& error);

  // Starts the thread. Each board runs `rounds` rounds (0: until stopped),
  // its first at `start` plus its place among the boards of the line spread
  // over its interval, so boards of one line do not all queue at once.
  void Start(int rounds, Clock::time_point start, std::function<void()> onFinished);
  // Asks the thread to end after the round or command under way.
  void Stop();
  void Join();
  LineSnapshot Snapshot() const;

 private:
  void Run();
  // The board whose turn comes first, or a board with commands waiting;
  // null when the run is over.
  Board* NextTurn(bool& commandsOnly);
  void RunRound(Board& board);
  void ReportOpenState(bool open, const std::string& why);
  bool Done() const;

  std::string name_;
  std::string describe_;
  std::unique_ptr<vhost::ModbusTransport> transport_;
  LinePrinter& messages_;
  std::vector<std::unique_ptr<Board>> boards_;
  int rounds_ = 0;
  std::function<void()> onFinished_;
  std::thread thread_;

  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable wake_;
  bool stop_ = false;
  bool woken_ = false;
  bool open_ = false;
  bool openReported_ = false;  // the last state change has been told
  Clock::time_point started_{};
  Clock::duration busy_{};
};

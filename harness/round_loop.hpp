#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "plugin/host/sp_modbus.hpp"
#include "vhost/transport.hpp"

// Tells the round loop when to stop, and waits between rounds.
class StopSource {
 public:
  virtual ~StopSource() = default;
  virtual bool Raised() = 0;
  // Waits until the deadline; true when a stop was asked for meanwhile.
  virtual bool WaitUntil(std::chrono::steady_clock::time_point deadline) = 0;
};

// How one poll round went.
struct RoundReport {
  int number = 0;  // from 1
  bool completed = false;
  std::chrono::duration<double> duration{};
  int requests = 0;
  vhost::ExchangeResult failure;  // the failed exchange, if one ended the round
  std::string reason;             // why the round did not complete
};

struct RoundSchedule {
  int rounds = 0;  // 0: until stopped
  std::chrono::duration<double> interval{5.0};
};

// Drives a device round after round, as the host's poll scheduler does:
// RefreshStatus, then every queued request on the line until the device ends
// the exchange or a request fails. Hooks see each round as it ends.
class RoundLoop {
 public:
  using Hook = std::function<void(const RoundReport&)>;

  RoundLoop(SPModbus& device, vhost::ModbusTransport& line) : device_(device), line_(line) {}

  void AfterEachRound(Hook hook) { eachRound_.push_back(std::move(hook)); }
  void AfterCompletedRound(Hook hook) { completedRound_.push_back(std::move(hook)); }

  // Runs the schedule; returns the number of rounds run.
  int Run(const RoundSchedule& schedule, StopSource& stop);

 private:
  RoundReport RunRound(int number);

  SPModbus& device_;
  vhost::ModbusTransport& line_;
  std::vector<Hook> eachRound_;
  std::vector<Hook> completedRound_;
};

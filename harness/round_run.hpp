#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "plugin/host/sp_modbus.hpp"
#include "vhost/transport.hpp"

// How one poll round went.
struct RoundReport {
  int number = 0;  // from 1, per board
  bool completed = false;
  bool abandoned = false;  // a command for the board took the line mid-round
  std::chrono::duration<double> duration{};
  // How late the round started behind the board's schedule.
  std::chrono::duration<double> lag{};
  int requests = 0;
  vhost::ExchangeResult failure;  // the failed exchange, if one ended the round
  std::string reason;             // why the round did not complete
};

// One poll round as the host's master runs it: RefreshStatus, then every
// request the device queues, each answer into process_payload, until the
// device ends the exchange or a request fails (on_error). Between two
// exchanges `interrupted` is asked whether a command waits for the device;
// if so the round is left there, as a write abandons it on the board.
RoundReport RunRound(SPModbus& device, vhost::ModbusTransport& line, int number,
                     const std::function<bool()>& interrupted);

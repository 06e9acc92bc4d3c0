/*
 * Runs one poll round and fills its report in place, so the request count reached so far survives
 * an exception. The device decides when the round is complete, by returning 0 from
 * process_payload; running out of requests before that leaves it incomplete.
 */
#include "round_run.hpp"

#include <exception>
#include <iterator>

#include "vhost/device_hooks.hpp"

namespace {

using Clock = std::chrono::steady_clock;

void RunExchanges(SPModbus& device, vhost::ModbusTransport& line,
                  const std::function<bool()>& interrupted, RoundReport& report) {
  device.RefreshStatus();
  while (std::optional<vhost::ModbusRequest> request = vhost::TakeRequest(device)) {
    // Asked only after the first exchange, so even a round that meets a waiting command gets one
    // request onto the line.
    if (report.requests > 0 && interrupted()) {
      report.abandoned = true;
      report.reason =
          "abandoned for a command after " + std::to_string(report.requests) + " requests";
      return;
    }
    ++report.requests;
    vhost::ExchangeResult result = line.Execute(*request, std::data(device.rxRegs_));
    if (!result.ok()) {
      report.reason = std::string(vhost::KindName(result.kind)) + ": " + result.detail;
      report.failure = std::move(result);
      device.on_error();
      return;
    }
    // Two bytes for each register: a count of 10 gives a length of 20.
    const auto length = static_cast<unsigned int>(2 * request->count);
    if (device.process_payload(device.tab_, length) == 0) {
      report.completed = true;
      return;
    }
  }
  report.reason =
      "the plug-in stopped asking after " + std::to_string(report.requests) + " requests";
}

}  // namespace

RoundReport RunRound(SPModbus& device, vhost::ModbusTransport& line, int number,
                     const std::function<bool()>& interrupted) {
  RoundReport report;
  report.number = number;
  const Clock::time_point start = Clock::now();
  try {
    RunExchanges(device, line, interrupted, report);
  } catch (const std::exception& e) {
    report.completed = false;
    report.reason = std::string("the plug-in threw: ") + e.what();
  }
  report.duration = Clock::now() - start;
  return report;
}

/*
 * Turns the host calls of one observed poll round into closures that can be run again. The
 * constructor plays the round with a log attached, then translates each logged call by name,
 * unpacking its arguments once so that Run spends no time on lookup. The closures refer to the
 * device and the board, so both must outlive the replay.
 */
#include "host_replay.hpp"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

#include "bench_device.hpp"
#include "vhost/device_hooks.hpp"
#include "vhost/host_call.hpp"

namespace bench {
namespace {

namespace call_name = vhost::call_name;

template <class T>
const T& ArgOf(const vhost::HostCall& call, std::size_t index) {
  // A missing argument or one of another type throws here, so a changed log layout stops the
  // constructor.
  return std::get<T>(call.args.at(index));
}

int IntOf(const vhost::HostCall& call, std::size_t index) {
  return static_cast<int>(ArgOf<std::int64_t>(call, index));
}

}  // namespace

HostReplay::HostReplay(ventaro& device, const std::vector<std::uint16_t>& board)
    : device_(device), board_(board) {
  vhost::CallLog log;
  vhost::SetHostObserver(device, &log);
  RunRound(device, board);
  // The log is local to this constructor, so the device must not keep its address; replayed calls
  // are not logged either.
  vhost::SetHostObserver(device, nullptr);

  for (const vhost::HostCall& call : log.calls) {
    ventaro& d = device_;
    const std::string& name = call.name;
    if (name == call_name::kRefreshStatus) {
      // The qualified name skips virtual dispatch, so the host class's own function runs and not
      // an override in ventaro.
      calls_.emplace_back([&d] { d.QZNSPDevice::RefreshStatus(); });
    } else if (name == call_name::kReadRegisters) {
      const int address = IntOf(call, 0);
      const int count = IntOf(call, 1);
      calls_.emplace_back([&d, this, address, count] {
        d.modbus_read_registers(address, count);
        // Takes the read just queued off again, so requests do not pile up over repeated runs.
        vhost::TakeRequest(d);
        std::copy_n(board_.begin() + address, count, std::begin(d.rxRegs_));
      });
    } else if (name == call_name::kSendSP) {
      // The bytes are copied into the closure because the log is gone once the constructor
      // returns. Argument 2 is not used.
      calls_.emplace_back([&d, number = IntOf(call, 0), bytes = ArgOf<vhost::Bytes>(call, 1).data,
                           urgent = ArgOf<bool>(call, 3)] {
        d.QZNVDevice::SendSP(number, bytes.data(), static_cast<unsigned>(bytes.size()), urgent);
      });
    } else if (name == call_name::kReset) {
      calls_.emplace_back([&d] { d.QZNSPDevice::Reset(); });
    } else if (name == call_name::kCheckThresholdBool) {
      calls_.emplace_back([&d, level = IntOf(call, 0), signalId = ArgOf<std::string>(call, 1),
                           alarmId = ArgOf<std::string>(call, 2),
                           valueText = ArgOf<std::string>(call, 3),
                           message = ArgOf<std::string>(call, 4), alarm = ArgOf<bool>(call, 5),
                           seq = IntOf(call, 6)] {
        d.CheckThresholdBool(level, signalId, alarmId, valueText, message, alarm,
                             static_cast<unsigned short>(seq));
      });
    } else if (name == call_name::kCheckThreshold) {
      calls_.emplace_back(
          [&d, signalId = ArgOf<std::string>(call, 0), signalName = ArgOf<std::string>(call, 1),
           value = ArgOf<float>(call, 2),
           kind = IntOf(call, 3)] { d.CheckThreshold(signalId, signalName, value, kind); });
    } else if (name == call_name::kCheckAOReport) {
      calls_.emplace_back(
          [&d, signalId = ArgOf<std::string>(call, 0), value = ArgOf<float>(call, 1)] {
            d.QZNVDevice::CheckAOReport(signalId, value);
          });
    } else if (name == call_name::kDoBatchCheckThreshold) {
      // Works on the device's rule queue as it stands during the replay, not on a recorded copy.
      calls_.emplace_back([&d] { d.DoBatchCheckThreshold(d.ruleValues_); });
    } else if (name == call_name::kSaveDeviceHistory) {
      calls_.emplace_back([&d, bytes = ArgOf<vhost::Bytes>(call, 0).data] {
        d.SaveDeviceHistory(bytes.data(), static_cast<unsigned>(bytes.size()));
      });
    } else {
      // Skipping an unknown call would make the host's share look smaller than it is.
      throw std::runtime_error("the host replay does not know the call " + name);
    }
  }
}

void HostReplay::Run() {
  for (const std::function<void()>& call : calls_) call();
  device_.ruleValues_.clear();
}

}  // namespace bench

#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vhost {

// A byte buffer that the plug-in handed to the host (records, command input).
struct Bytes {
  std::vector<std::uint8_t> data;
  bool operator==(const Bytes& other) const { return data == other.data; }
};

// One positional argument of a host call, kept with its C++ kind so that a
// trace can show floats and texts as the plug-in passed them.
using HostArg = std::variant<bool, std::int64_t, float, std::string, Bytes>;

// The names under which the stand-in records each host operation. The trace
// shows them, and the harness, the bench replay and the alarm states dispatch
// on them: a name is spelt here once.
namespace call_name {
inline constexpr const char* kDeviceIoControl = "DeviceIoControl";
inline constexpr const char* kSendSP = "SendSP";
inline constexpr const char* kCheckThreshold = "CheckThreshold";
inline constexpr const char* kCheckThresholdBool = "CheckThresholdBool";
inline constexpr const char* kCheckAOReport = "CheckAOReport";
inline constexpr const char* kDoBatchCheckThreshold = "DoBatchCheckThreshold";
inline constexpr const char* kSaveDeviceHistory = "SaveDeviceHistory";
inline constexpr const char* kReset = "Reset";
inline constexpr const char* kRefreshStatus = "RefreshStatus";
inline constexpr const char* kOpenPort = "OpenPort";
inline constexpr const char* kInitSetting = "SPModbus::InitSetting";
inline constexpr const char* kReadRegisters = "modbus_read_registers";
inline constexpr const char* kWriteRegister = "modbus_write_register";
inline constexpr const char* kWriteRegisters = "modbus_write_registers";
}  // namespace call_name

struct HostCall {
  std::string name;
  std::vector<HostArg> args;
};

// Sees every host operation that a device calls, in call order.
class HostObserver {
 public:
  virtual ~HostObserver() = default;
  virtual void OnHostCall(const HostCall& call) = 0;
};

// Keeps every call; tests read it back.
class CallLog : public HostObserver {
 public:
  void OnHostCall(const HostCall& call) override { calls.push_back(call); }
  std::vector<const HostCall*> Named(const std::string& name) const {
    std::vector<const HostCall*> found;
    for (const HostCall& c : calls) {
      if (c.name == name) found.push_back(&c);
    }
    return found;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const HostCall& c : calls) names.push_back(c.name);
    return names;
  }
  void Clear() { calls.clear(); }

  std::vector<HostCall> calls;
};

// Passes each call on to several observers, in the order they were added.
class ObserverFanOut : public HostObserver {
 public:
  void Add(HostObserver* observer) { observers_.push_back(observer); }
  void OnHostCall(const HostCall& call) override {
    for (HostObserver* o : observers_) o->OnHostCall(call);
  }

 private:
  std::vector<HostObserver*> observers_;
};

}  // namespace vhost

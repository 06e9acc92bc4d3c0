#include "vhost/device_hooks.hpp"

#include <json/value.h>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace vhost {
namespace {

struct DeviceHooks {
  HostObserver* observer = nullptr;
  ModbusTransport* line = nullptr;
  std::optional<ModbusRequest> pending;
};

// One lock for the whole table: every use is a lookup and a copy or a move,
// so line threads hold it only for moments.
class HookTable {
 public:
  // Makes the device's entry if it has none yet.
  template <class Use>
  auto With(const QZNVDevice& device, Use use) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return use(hooks_[&device]);
  }
  // Null for a device that has no entry: reads make none.
  template <class Use>
  auto Find(const QZNVDevice& device, Use use) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = hooks_.find(&device);
    return use(found == hooks_.end() ? nullptr : &found->second);
  }
  void Erase(const QZNVDevice& device) {
    const std::lock_guard<std::mutex> lock(mutex_);
    hooks_.erase(&device);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<const QZNVDevice*, DeviceHooks> hooks_;
};

// Never destroyed: a device that outlives the statics (one held by another
// static) still forgets its entries safely.
HookTable& Table() {
  static HookTable* const table = new HookTable;
  return *table;
}

}  // namespace

void SetHostObserver(const QZNVDevice& device, HostObserver* observer) {
  Table().With(device, [observer](DeviceHooks& hooks) { hooks.observer = observer; });
}

HostObserver* HostObserverOf(const QZNVDevice& device) {
  return Table().Find(
      device, [](DeviceHooks* hooks) { return hooks == nullptr ? nullptr : hooks->observer; });
}

void SetLine(const QZNVDevice& device, ModbusTransport* line) {
  Table().With(device, [line](DeviceHooks& hooks) { hooks.line = line; });
}

ModbusTransport* LineOf(const QZNVDevice& device) {
  return Table().Find(device,
                      [](DeviceHooks* hooks) { return hooks == nullptr ? nullptr : hooks->line; });
}

void QueueRequest(const QZNVDevice& device, ModbusRequest request) {
  Table().With(device, [&request](DeviceHooks& hooks) { hooks.pending = std::move(request); });
}

std::optional<ModbusRequest> TakeRequest(const QZNVDevice& device) {
  return Table().Find(device, [](DeviceHooks* hooks) {
    std::optional<ModbusRequest> request;
    if (hooks != nullptr) request.swap(hooks->pending);
    return request;
  });
}

void ForgetDevice(const QZNVDevice& device) {
  Table().Erase(device);
}

void AssignDataId(QZNVDevice& device, std::uint32_t dataId) {
  device.Init(std::weak_ptr<QZNController>(), dataId, Json::Value());
}

}  // namespace vhost

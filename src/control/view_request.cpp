#include <json/writer.h>

#include <cstring>
#include <mutex>
#include <string>

#include "control/command_handlers.hpp"

namespace control {

// GenJsonData takes viewMutex_ itself, so the lock is taken only after it.
// The text is kept with the view and copied out under the same lock.
int CopyViewText(ventaro& device, const IoRequest& request) {
  device.GenJsonData();
  const std::lock_guard<std::mutex> lock(device.viewMutex_);
  if (device.viewText_.empty()) device.viewText_ = Json::FastWriter().write(device.dataView_);
  const std::string& text = device.viewText_;
  request.written = static_cast<int>(text.size());
  if (OutputRoom(request) < text.size()) return kRequestRefused;
  std::memcpy(request.out, text.data(), text.size());
  return 0;
}

int CopyViewPointer(ventaro& device, const IoRequest& request) {
  device.GenJsonData();
  Json::Value* view = &device.dataView_;
  constexpr std::size_t kPointerSize = sizeof(Json::Value*);
  request.written = static_cast<int>(kPointerSize);
  if (OutputRoom(request) < kPointerSize) return kRequestRefused;
  std::memcpy(request.out, &view, kPointerSize);
  return 0;
}

}  // namespace control

/*
 * Passes records between a device and the history store in both directions: a save request from
 * the device is appended with the current time, and the newest stored record can be loaded back
 * into the device. The two paths meet in loading_, which suppresses saves while a load is running.
 * A failed append is counted and reported, and the host call still returns normally.
 */
#include "history_recorder.hpp"

#include <ctime>
#include <exception>

namespace {

// Falls back to the plain number of seconds when the stamp can't be expressed as a calendar date,
// for instance because its year doesn't fit.
std::string LocalTimeText(std::int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[32];
  if (localtime_r(&when, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) {
    return std::to_string(seconds) + " s after the epoch";
  }
  return text;
}

}  // namespace

void HistoryRecorder::OnHostCall(const vhost::HostCall& call) {
  if (call.name != vhost::call_name::kSaveDeviceHistory || call.args.empty()) return;
  // Loading a stored record runs the device's round completion, which asks
  // to store that record again under the current time. The history holds it
  // already; a second copy would date an old measurement to the restart.
  if (loading_) return;
  // A first argument of another type gives null here, and the call is ignored without counting as
  // a failure.
  const auto* record = std::get_if<vhost::Bytes>(&call.args[0]);
  if (record == nullptr) return;
  std::string error;
  if (store_.Append(dataId_, static_cast<std::int64_t>(std::time(nullptr)), record->data, error)) {
    ++stored_;
  } else {
    ++failed_;
    Report("record not stored: " + error);
  }
}

bool HistoryRecorder::LoadNewestInto(
    VDeviceInterface& device, std::string& error,
    const std::function<void(const HistoryStore::Entry&)>& beforeLoad) {
  std::optional<HistoryStore::Entry> newest;
  if (!store_.Newest(dataId_, newest, error)) return false;
  const std::string ofDataId = " of data id " + std::to_string(dataId_);
  // An empty history is normal at a first start, so it is reported and still counts as success.
  if (!newest) {
    Report("history: no record" + ofDataId + " in " + store_.Path() + " yet");
    return true;
  }
  const std::string which = "the record" + ofDataId + " stored at " +
                            LocalTimeText(newest->storedAt) + " in " + store_.Path();
  if (beforeLoad) beforeLoad(*newest);
  // Set only after beforeLoad has run, so just the saves made during LoadFromCache are dropped.
  loading_ = true;
  try {
    const bool taken =
        device.LoadFromCache(newest->record.data(), static_cast<int>(newest->record.size()));
    Report(taken ? "history: loaded " + which
                 : "history: the plug-in refused " + which + " (" +
                       std::to_string(newest->record.size()) + " bytes)");
  } catch (const std::exception& e) {
    Report("history: loading " + which + " failed: " + e.what());
  }
  // Reached after an accepted record, a refused one and a caught exception alike; if the flag
  // stayed set, later records would be dropped silently.
  loading_ = false;
  return true;
}

std::string HistorySummaryLine(int stored, int failed) {
  return "ventaro-host: history: " + std::to_string(stored) + " stored, " + std::to_string(failed) +
         " failed\n";
}

void HistoryRecorder::Report(const std::string& line) const {
  std::fprintf(messages_, "ventaro-host: %s\n", line.c_str());
  // Flushed so that a line shows at once even when messages is a buffered file or pipe.
  std::fflush(messages_);
}

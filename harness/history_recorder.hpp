#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "history_store.hpp"
#include "plugin/host/vdevice_interface.hpp"
#include "vhost/host_call.hpp"

// The host's side of SaveDeviceHistory: each record the device asks to keep
// goes into the history store under the device's data id. At start the
// newest stored record goes back to the device through LoadFromCache, as the
// site host's cache does, so a restarted host shows the last known state at
// once.
// "ventaro-host: history: 12 stored, 0 failed", over every board of a run.
std::string HistorySummaryLine(int stored, int failed);

class HistoryRecorder : public vhost::HostObserver {
 public:
  // Status lines and failed stores are reported on messages.
  HistoryRecorder(HistoryStore& store, std::uint32_t dataId, std::FILE* messages)
      : store_(store), dataId_(dataId), messages_(messages) {}

  void OnHostCall(const vhost::HostCall& call) override;

  // Hands the newest stored record of the data id to the device, with one
  // status line. False, with error, only when the database cannot be read;
  // a record the device refuses is reported and the host goes on.
  // beforeLoad sees the record just before the device takes it.
  bool LoadNewestInto(VDeviceInterface& device, std::string& error,
                      const std::function<void(const HistoryStore::Entry&)>& beforeLoad = {});

  int Stored() const { return stored_; }
  int Failed() const { return failed_; }

 private:
  void Report(const std::string& line) const;

  HistoryStore& store_;
  std::uint32_t dataId_;
  std::FILE* messages_;
  bool loading_ = false;
  int stored_ = 0;
  int failed_ = 0;
};

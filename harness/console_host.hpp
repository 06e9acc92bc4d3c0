#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "board.hpp"
#include "console_alarm_book.hpp"
#include "console_state.hpp"
#include "history_values.hpp"
#include "line.hpp"
#include "model.hpp"
#include "register_write.hpp"
#include "vhost/host_call.hpp"

// How the console's set-points become register writes: the labels and the
// values they take, and the write that sets a label to a value.
struct SetpointCodec {
  std::vector<console::SetpointOffer> offers;
  // Nothing, with a reason, for a value the register cannot hold.
  std::function<std::optional<RegisterWrite>(const std::string& label, const std::string& value,
                                             std::string& error)>
      encode;
};

// The host's side of the console: after every round a board's line thread
// publishes what the board shows (its view as command 801 gave it, its
// alarms, its line's counts) and stores the view's numbers beside the
// history; set-points go to the board's command queue and run on its line
// thread between rounds. The console itself never touches a device.
class ConsoleHost : public console::ConsoleBackend {
 public:
  // historyPath empty: no trends. writeLine gets the JSON line of each
  // write the console sends, as --write prints it.
  ConsoleHost(console::ConsoleState& state, std::string historyPath, SetpointCodec codec,
              std::function<void(Board&, const std::string&)> writeLine);

  // Before the board's line starts; the observers are the board's.
  bool Attach(Board& board, Line& line, vhost::ObserverFanOut& observers, std::string& error);
  // The board as it stands before its first round (a view loaded from the
  // history shows at once). Before the board's line starts.
  void PublishInitial(Board& board);

  std::vector<console::SetpointOffer> Setpoints(std::uint32_t dataId) const override;
  void SubmitSetpoint(const console::SetpointRequest& request,
                      std::function<void(const console::SetpointOutcome&)> done) override;
  bool HasHistory() const override { return !historyPath_.empty(); }
  console::HistoryAnswer QueryHistory(const console::HistoryQuery& query) const override;

 private:
  // A write acknowledged, waiting for the next completed round to read the
  // member back.
  struct ReadBack {
    std::string label;
    int result = -1;
    std::function<void(const console::SetpointOutcome&)> done;
  };
  // A board as the console follows it; touched by the board's line thread.
  struct Watched {
    Board* board = nullptr;
    Line* line = nullptr;
    ConsoleAlarmBook alarms;
    std::map<std::string, std::int64_t> errorsByKind;
    std::string lastError;
    std::int64_t lastRoundAt = 0;
    std::vector<ReadBack> readBacks;
  };

  void AfterRound(Watched& watched, const RoundReport& report);
  void AfterCompletedRound(Watched& watched);
  void Publish(Watched& watched);
  Watched* Find(std::uint32_t dataId) const;

  console::ConsoleState& state_;
  std::string historyPath_;
  SetpointCodec codec_;
  std::function<void(Board&, const std::string&)> writeLine_;
  std::vector<std::unique_ptr<Watched>> watched_;
  std::mutex valuesMutex_;  // one connection, stored into by every line thread
  std::unique_ptr<console::HistoryValues> values_;
};

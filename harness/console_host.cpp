/*
 * Links boards to the console in both directions. Hooks set by Attach run after rounds and gather
 * a board's view, alarms and counts into a snapshot for the shared state, while set-points travel
 * the other way as commands queued on the board. An acknowledged write is answered only later,
 * from the view of a completed round. A board must be attached before its id can be found by the
 * other calls.
 */
#include "console_host.hpp"

#include <json/reader.h>
#include <json/writer.h>

#include <ctime>

#include "board_json.hpp"
#include "data_view.hpp"
#include "vhost/exchange.hpp"

namespace {

std::int64_t Now() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

// The member's value in the view, as JSON; "null" when the view lacks it.
std::string MemberJson(const std::string& viewText, const std::string& label) {
  // A view that is not an object is caught first, since jsoncpp's get with a string key throws on
  // an array or a number.
  const Json::Value view = console::ViewJson(viewText);
  return console::CompactJson(view.isObject() ? view.get(label, Json::Value()) : Json::Value());
}

}  // namespace

ConsoleHost::ConsoleHost(console::ConsoleState& state, std::string historyPath, SetpointCodec codec,
                         std::function<void(Board&, const std::string&)> writeLine)
    : state_(state),
      historyPath_(std::move(historyPath)),
      codec_(std::move(codec)),
      writeLine_(std::move(writeLine)) {}

bool ConsoleHost::Attach(Board& board, Line& line, vhost::ObserverFanOut& observers,
                         std::string& error) {
  // The first board attached opens the store and later ones share it. An empty path leaves values_
  // null, which AfterCompletedRound takes as nothing to store. A failed open returns before the
  // board is registered anywhere.
  if (!historyPath_.empty() && values_ == nullptr) {
    values_ = console::HistoryValues::Open(historyPath_, error);
    if (values_ == nullptr) return false;
  }
  // The hooks and the observer list keep references to this object, so it lives behind a
  // unique_ptr: when watched_ grows, the pointers move but the object stays where it is.
  Watched& watched = *watched_.emplace_back(std::make_unique<Watched>());
  watched.board = &board;
  watched.line = &line;
  observers.Add(&watched.alarms);
  board.KeepViews(true);
  board.AfterEachRound(
      [this, &watched](Board&, const RoundReport& report) { AfterRound(watched, report); });
  board.AfterCompletedRound(
      [this, &watched](Board&, const RoundReport&) { AfterCompletedRound(watched); });
  return true;
}

// Takes the view from the device itself instead of the board's snapshot, and leaves the round
// times and counts at their defaults. A board that was not attached is ignored.
void ConsoleHost::PublishInitial(Board& board) {
  Watched* watched = Find(board.Config().dataId);
  if (watched == nullptr) return;
  const std::string view = ViewValueText(FetchViewText(board.Device()));
  console::BoardSnapshot snapshot;
  snapshot.dataId = board.Config().dataId;
  snapshot.line = board.LineName();
  snapshot.unit = board.Config().unit;
  snapshot.viewText = view;
  snapshot.alarms = watched->alarms.Entries();
  state_.Publish(std::move(snapshot));
}

void ConsoleHost::AfterRound(Watched& watched, const RoundReport& report) {
  watched.lastRoundAt = Now();
  if (!report.completed) {
    // A failed round whose exchange result is still ok did not fail in an exchange, so it is
    // counted as "abandoned" or "plug-in"; otherwise the exchange's own kind names the counter.
    const std::string kind = report.failure.ok()
                                 ? (report.abandoned ? "abandoned" : "plug-in")
                                 : std::string(vhost::KindName(report.failure.kind));
    ++watched.errorsByKind[kind];
    watched.lastError = report.reason;
  }
  Publish(watched);
}

void ConsoleHost::AfterCompletedRound(Watched& watched) {
  const std::string view = watched.board->Snapshot().lastView;
  if (values_ != nullptr) {
    std::string error;
    // Held only for the store: the lock ends with this block, so the callbacks below run without
    // it and cannot hold up another line's store.
    const std::lock_guard<std::mutex> lock(valuesMutex_);
    if (!values_->Store(watched.board->Config().dataId, Now(), view, error)) {
      watched.lastError = "trend numbers not stored: " + error;
    }
  }
  // Each waiting write is answered with the result of its acknowledgement and the member's value
  // in this view, or "null" when the view lacks it. Clearing the list afterwards keeps a callback
  // from being called twice.
  for (ReadBack& readBack : watched.readBacks) {
    readBack.done({true, readBack.result, "", MemberJson(view, readBack.label)});
  }
  watched.readBacks.clear();
}

void ConsoleHost::Publish(Watched& watched) {
  const BoardSnapshot board = watched.board->Snapshot();
  const LineSnapshot line = watched.line->Snapshot();
  console::BoardSnapshot snapshot;
  snapshot.dataId = board.dataId;
  snapshot.line = board.line;
  snapshot.unit = board.unit;
  snapshot.online = board.lastRound.completed;
  snapshot.lastRoundAt = watched.lastRoundAt;
  // An empty view becomes "null" so that viewText is still a JSON value.
  snapshot.viewText = board.lastView.empty() ? "null" : board.lastView;
  snapshot.alarms = watched.alarms.Entries();
  snapshot.stats.completed = board.roundsCompleted;
  snapshot.stats.failed = board.roundsFailed;
  snapshot.stats.errorsByKind = watched.errorsByKind;
  snapshot.stats.lastRoundSeconds = board.lastRound.duration.count();
  // Busy and elapsed time belong to the line, so boards sharing one report the same clock, unlike
  // the round counts above.
  snapshot.stats.busySeconds = line.busy.count();
  snapshot.stats.elapsedSeconds = line.elapsed.count();
  snapshot.stats.lastError = watched.lastError;
  state_.Publish(std::move(snapshot));
}

ConsoleHost::Watched* ConsoleHost::Find(std::uint32_t dataId) const {
  for (const auto& watched : watched_) {
    if (watched->board->Config().dataId == dataId) return watched.get();
  }
  return nullptr;
}

// Every attached board gets the same offers; an unknown id gets an empty list.
std::vector<console::SetpointOffer> ConsoleHost::Setpoints(std::uint32_t dataId) const {
  return Find(dataId) == nullptr ? std::vector<console::SetpointOffer>() : codec_.offers;
}

// Calls done at once, on the caller's thread, for an unknown board or a value that cannot be
// encoded, so neither reaches the line. Otherwise done is called later by the queued command or by
// AfterCompletedRound.
void ConsoleHost::SubmitSetpoint(const console::SetpointRequest& request,
                                 std::function<void(const console::SetpointOutcome&)> done) {
  Watched* watched = Find(request.dataId);
  std::string error;
  const std::optional<RegisterWrite> write =
      watched == nullptr || !codec_.encode ? std::nullopt
                                           : codec_.encode(request.label, request.value, error);
  if (!write) {
    done({false, -1, watched == nullptr ? "no such board" : error, ""});
    return;
  }
  // A write takes the line from a round under way, as on the board itself.
  watched->board->Enqueue(
      {true, [this, watched, label = request.label, write = *write, done = std::move(done)](
                 Board& board, vhost::ModbusTransport& line) {
         const WriteOutcome outcome = ExecuteRegisterWrite(board.Device(), line, write);
         if (writeLine_) writeLine_(board, FormatWriteLine(write, outcome));
         if (!outcome.AcknowledgedAsExpected()) {
           done({outcome.sent, outcome.result,
                 outcome.problem.empty() ? "the board did not acknowledge the write as expected"
                                         : outcome.problem,
                 ""});
           return;
         }
         // The acknowledgement alone does not tell what the board now shows, so done is kept until
         // a completed round brings the member's value.
         watched->readBacks.push_back({label, outcome.result, done});
       }});
}

// Goes by the path and not through values_, so a query does not wait on valuesMutex_.
console::HistoryAnswer ConsoleHost::QueryHistory(const console::HistoryQuery& query) const {
  return console::HistoryValues::Query(historyPath_, query);
}

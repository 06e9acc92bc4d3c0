#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "console_state.hpp"
#include "model.hpp"

// The host's side of the console, played by the test: set-points it takes,
// the writes submitted, and the history answer it gives.
class FakeBackend : public console::ConsoleBackend {
 public:
  std::vector<console::SetpointOffer> offers{{"空调联动温度", -20, 60, 0.1, {}},
                                             {"联动切换间隔", 0, 65535, 1, {}},
                                             {"除尘时停机", 0, 0, 1, {"否", "是"}}};
  bool history = true;
  // When set, the outcome every submission ends with at once; otherwise the
  // submission stays queued.
  std::optional<console::SetpointOutcome> outcome;

  std::vector<console::SetpointOffer> Setpoints(std::uint32_t) const override { return offers; }
  void SubmitSetpoint(const console::SetpointRequest& request,
                      std::function<void(const console::SetpointOutcome&)> done) override {
    submitted.push_back(request);
    if (outcome) done(*outcome);
  }
  bool HasHistory() const override { return history; }
  console::HistoryAnswer QueryHistory(const console::HistoryQuery& query) const override {
    queries.push_back(query);
    console::HistoryAnswer answer;
    answer.ok = true;
    answer.records = 3;
    for (const std::string& label : query.labels) {
      answer.series.push_back({label, {{query.from, 25.5, 25, 26, 3}}});
    }
    return answer;
  }

  std::vector<console::SetpointRequest> submitted;
  mutable std::vector<console::HistoryQuery> queries;
};

// A board as a line thread would publish it after a round.
inline console::BoardSnapshot SampleBoard(std::uint32_t dataId = 7) {
  console::BoardSnapshot board;
  board.dataId = dataId;
  board.line = "tcp 127.0.0.1:1502";
  board.unit = 1;
  board.online = true;
  board.lastRoundAt = 1765000000;
  // As the plug-in writes it: its own number texts and a newline.
  board.viewText =
      "{\"室外温度\":25.300000000000001,\"运行模式\":\"自动\",\"空调联动温度\":26.5,"
      "\"联动切换间隔\":30,\"AlertArray\":{\"外部急停\":false}}\n";
  board.alarms = {{"A1", "外部急停", 2, true, "1", "", 1765000000, 0},
                  {"T1", "室外温度", 1, false, "25.3", "", 1764990000, 1764995000}};
  board.stats.completed = 12;
  board.stats.failed = 2;
  board.stats.errorsByKind = {{"timeout", 2}};
  board.stats.lastRoundSeconds = 0.25;
  board.stats.busySeconds = 3;
  board.stats.elapsedSeconds = 60;
  return board;
}

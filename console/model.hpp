#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the console shows and what it may ask of the host. The host fills
// these from its line threads; the console only copies and reads them, so no
// request of the console ever calls into a device.
namespace console {

// One alarm as the host's alarm engine keeps it: raised and cleared times in
// seconds since the epoch, 0 while not yet seen.
struct AlarmEntry {
  std::string id;
  std::string label;
  int level = 0;
  bool active = false;
  std::string value;
  std::string message;
  std::int64_t raisedAt = 0;
  std::int64_t clearedAt = 0;
};

// The line's counts since the host started.
struct LineStats {
  std::int64_t completed = 0;
  std::int64_t failed = 0;
  std::map<std::string, std::int64_t> errorsByKind;  // "timeout", "crc", ...
  double lastRoundSeconds = 0;
  double busySeconds = 0;     // time spent in rounds
  double elapsedSeconds = 0;  // time since the line started
  std::string lastError;
};

// A board as its line thread last saw it. viewText is the plug-in's data
// view (command 801) byte for byte, taken by the line thread after a round.
struct BoardSnapshot {
  std::uint32_t dataId = 0;
  std::string line;  // "tcp 127.0.0.1:1502", "rtu /dev/ttyUSB0"
  int unit = 0;
  bool online = false;
  std::int64_t lastRoundAt = 0;  // seconds since the epoch, 0: no round yet
  std::string viewText;          // "null" until the first view
  std::vector<AlarmEntry> alarms;
  LineStats stats;
};

// A board member that the console may write: its label and the values the
// board takes, a range of numbers or, for a setting shown as text, its texts.
struct SetpointOffer {
  std::string label;
  double min = 0;
  double max = 0;
  double step = 1;                   // the smallest change the register can hold
  std::vector<std::string> choices;  // the texts of a text setting; empty for a number
};

// How a queued set-point ended, as the line thread saw it.
struct SetpointOutcome {
  bool sent = false;
  int result = -1;       // the plug-in's write outcome: 1, 3 or -1
  std::string error;     // why it was not sent or not acknowledged
  std::string readBack;  // the member's value in the next round's view, as JSON
};

// value is the number's shortest text ("26.5") or the chosen text ("是").
struct SetpointRequest {
  std::uint32_t dataId = 0;
  std::string label;
  std::string value;
};

// One series of a trend: per bucket its start, mean, least and greatest.
struct TrendPoint {
  std::int64_t t = 0;
  double mean = 0;
  double min = 0;
  double max = 0;
  int count = 0;
};

struct TrendSeries {
  std::string label;
  std::vector<TrendPoint> points;
};

struct HistoryQuery {
  std::uint32_t dataId = 0;
  std::int64_t from = 0;  // seconds since the epoch, inclusive
  std::int64_t to = 0;    // inclusive
  std::int64_t step = 1;  // bucket width in seconds
  std::vector<std::string> labels;
};

struct HistoryAnswer {
  bool ok = false;
  std::string error;
  std::int64_t records = 0;  // rounds read from the database
  std::vector<TrendSeries> series;
};

// The host's side of the console. Every call may come from any HTTP thread.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // The set-points a board accepts; empty when it takes none.
  virtual std::vector<SetpointOffer> Setpoints(std::uint32_t dataId) const = 0;

  // Queues a write for the board's line thread, which runs it between two
  // rounds and calls done from that thread. The request has been checked.
  virtual void SubmitSetpoint(const SetpointRequest& request,
                              std::function<void(const SetpointOutcome&)> done) = 0;

  // False when the host keeps no history.
  virtual bool HasHistory() const = 0;
  virtual HistoryAnswer QueryHistory(const HistoryQuery& query) const = 0;
};

}  // namespace console

/*
 * Renders board snapshots as metrics text. RenderMetrics passes over the boards once for each
 * family, and Write puts the family's header before the samples its callback adds through Sample.
 * Nothing is kept between calls, so each rendering depends only on the snapshots passed in.
 */
#include "metrics.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "history_values.hpp"

namespace console {
namespace {

struct Family {
  const char* name;
  const char* type;
  const char* help;
};

constexpr Family kValue{"ventaro_value", "gauge", "A numeric member of the board's data view."};
constexpr Family kAlarm{"ventaro_alarm_active", "gauge",
                        "1 while the alarm stands, 0 once cleared or never raised."};
constexpr Family kOnline{"ventaro_board_online", "gauge",
                         "1 when the board's last round completed."};
constexpr Family kRounds{"ventaro_rounds_total", "counter", "Poll rounds by outcome."};
constexpr Family kErrors{"ventaro_round_errors_total", "counter",
                         "Failed rounds by the kind of the exchange failure."};
constexpr Family kDuration{"ventaro_round_duration_seconds", "gauge",
                           "How long the board's last round took."};
constexpr Family kUtilisation{"ventaro_line_utilisation_ratio", "gauge",
                              "Share of the time the board's line spent in rounds."};
constexpr Family kLastRound{"ventaro_last_round_timestamp_seconds", "gauge",
                            "When the board's last round ended, seconds since the epoch."};

// Starts the label set of every sample, so samples of different boards stay apart within a family.
std::string DataIdLabel(const BoardSnapshot& board) {
  return "data_id=\"" + std::to_string(board.dataId) + "\"";
}

// Writes a family's header and one sample per board and item.
void Write(std::string& out, const Family& family, const std::vector<BoardSnapshot>& boards,
           const std::function<void(const BoardSnapshot&, std::string&)>& samples) {
  // The header goes out even when no board has a sample for the family.
  out += std::string("# HELP ") + family.name + " " + family.help + "\n";
  out += std::string("# TYPE ") + family.name + " " + family.type + "\n";
  for (const BoardSnapshot& board : boards) samples(board, out);
}

// The labels arrive ready-made, so callers must already have passed free text through
// MetricLabelValue.
void Sample(std::string& out, const Family& family, const std::string& labels, double value) {
  out += std::string(family.name) + "{" + labels + "} " + MetricNumber(value) + "\n";
}

}  // namespace

// A raw quote would end the label value early and a raw newline would end the sample line. The
// text a"b becomes a\"b.
std::string MetricLabelValue(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string MetricNumber(double value) {
  // NaN equals nothing, itself included, so the read-back test below could not succeed for it.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char text[32];
  // Seventeen significant digits are enough to read any double back unchanged. 0.1 passes at 15
  // digits as "0.1", while 1.0/3 fails at 15 and passes at 16. The router also uses this text for
  // set-points.
  for (int precision = 15; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// The format wants a family's samples together under one header, so the families form the outer
// order and the boards the inner one.
std::string RenderMetrics(const std::vector<BoardSnapshot>& boards) {
  std::string out;
  Write(out, kValue, boards, [](const BoardSnapshot& board, std::string& o) {
    for (const auto& [label, value] : NumericMembers(board.viewText)) {
      Sample(o, kValue, DataIdLabel(board) + ",label=\"" + MetricLabelValue(label) + "\"", value);
    }
  });
  Write(out, kAlarm, boards, [](const BoardSnapshot& board, std::string& o) {
    for (const AlarmEntry& alarm : board.alarms) {
      Sample(o, kAlarm,
             DataIdLabel(board) + ",id=\"" + MetricLabelValue(alarm.id) + "\",label=\"" +
                 MetricLabelValue(alarm.label) + "\",level=\"" + std::to_string(alarm.level) + "\"",
             alarm.active ? 1 : 0);
    }
  });
  Write(out, kOnline, boards, [](const BoardSnapshot& board, std::string& o) {
    Sample(o, kOnline, DataIdLabel(board), board.online ? 1 : 0);
  });
  Write(out, kRounds, boards, [](const BoardSnapshot& board, std::string& o) {
    Sample(o, kRounds, DataIdLabel(board) + ",outcome=\"completed\"",
           static_cast<double>(board.stats.completed));
    Sample(o, kRounds, DataIdLabel(board) + ",outcome=\"failed\"",
           static_cast<double>(board.stats.failed));
  });
  Write(out, kErrors, boards, [](const BoardSnapshot& board, std::string& o) {
    // A kind without an entry in the map gets no sample, not a zero.
    for (const auto& [kind, count] : board.stats.errorsByKind) {
      Sample(o, kErrors, DataIdLabel(board) + ",kind=\"" + MetricLabelValue(kind) + "\"",
             static_cast<double>(count));
    }
  });
  Write(out, kDuration, boards, [](const BoardSnapshot& board, std::string& o) {
    Sample(o, kDuration, DataIdLabel(board), board.stats.lastRoundSeconds);
  });
  Write(out, kUtilisation, boards, [](const BoardSnapshot& board, std::string& o) {
    const double elapsed = board.stats.elapsedSeconds;
    // A line busy for 15 of 60 seconds gives 0.25; with no time elapsed the ratio is 0 instead of
    // a division by zero.
    Sample(o, kUtilisation, DataIdLabel(board) + ",line=\"" + MetricLabelValue(board.line) + "\"",
           elapsed > 0 ? board.stats.busySeconds / elapsed : 0);
  });
  Write(out, kLastRound, boards, [](const BoardSnapshot& board, std::string& o) {
    // Before the first round the sample is left out, since 0 would read as a round in 1970.
    if (board.lastRoundAt > 0) {
      Sample(o, kLastRound, DataIdLabel(board), static_cast<double>(board.lastRoundAt));
    }
  });
  return out;
}

}  // namespace console

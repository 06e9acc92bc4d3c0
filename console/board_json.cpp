/*
 * Turns the console's boards, statistics, alarms, setpoints and history into JSON. Most functions
 * return a Json::Value that can be nested in a larger answer and written out with CompactJson,
 * while ErrorJson and HistoryJson return finished text. The functions keep no state between calls.
 */
#include "board_json.hpp"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

#include "metrics.hpp"

namespace console {

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder compact;
  compact["indentation"] = "";
  compact["emitUTF8"] = true;
  return Json::writeString(compact, value);
}

std::string ErrorJson(const std::string& message) {
  Json::Value error(Json::objectValue);
  error["error"] = message;
  return CompactJson(error);
}

Json::Value BoardSummaryJson(const BoardSnapshot& board) {
  Json::Value row(Json::objectValue);
  row["dataId"] = board.dataId;
  row["line"] = board.line;
  row["unit"] = board.unit;
  row["online"] = board.online;
  // The cast selects jsoncpp's 64-bit integer type, so the value is not narrowed to 32 bits.
  row["lastRoundAt"] = static_cast<Json::Int64>(board.lastRoundAt);
  row["completed"] = static_cast<Json::Int64>(board.stats.completed);
  row["failed"] = static_cast<Json::Int64>(board.stats.failed);
  int active = 0;
  // Cleared alarms can still be in the list, so the active ones are counted instead of taking its
  // size.
  for (const AlarmEntry& alarm : board.alarms) active += alarm.active ? 1 : 0;
  row["alarmsActive"] = active;
  return row;
}

Json::Value AlarmJson(const AlarmEntry& alarm) {
  Json::Value row(Json::objectValue);
  row["id"] = alarm.id;
  row["label"] = alarm.label;
  row["level"] = alarm.level;
  row["active"] = alarm.active;
  row["value"] = alarm.value;
  row["message"] = alarm.message;
  row["raisedAt"] = static_cast<Json::Int64>(alarm.raisedAt);
  row["clearedAt"] = static_cast<Json::Int64>(alarm.clearedAt);
  return row;
}

Json::Value StatsJson(const LineStats& stats) {
  Json::Value row(Json::objectValue);
  row["completed"] = static_cast<Json::Int64>(stats.completed);
  row["failed"] = static_cast<Json::Int64>(stats.failed);
  // Created as an object, so that a line without errors shows {} and not null.
  Json::Value errors(Json::objectValue);
  for (const auto& [kind, count] : stats.errorsByKind) {
    errors[kind] = static_cast<Json::Int64>(count);
  }
  row["errorsByKind"] = errors;
  row["lastRoundSeconds"] = stats.lastRoundSeconds;
  // 30 busy seconds out of 120 give 0.25. Before any time has passed the share is 0, which avoids
  // a division by zero.
  row["utilisation"] = stats.elapsedSeconds > 0 ? stats.busySeconds / stats.elapsedSeconds : 0.0;
  row["lastError"] = stats.lastError;
  return row;
}

Json::Value SetpointJson(const SetpointOffer& offer) {
  Json::Value row(Json::objectValue);
  row["label"] = offer.label;
  row["min"] = offer.min;
  row["max"] = offer.max;
  row["step"] = offer.step;
  // The member is left out when there are no choices, so its presence alone marks a setpoint
  // picked from a list.
  if (!offer.choices.empty()) {
    Json::Value choices(Json::arrayValue);
    for (const std::string& choice : offer.choices) choices.append(choice);
    row["choices"] = choices;
  }
  return row;
}

Json::Value DiagJson(const std::vector<DiagLine>& lines) {
  Json::Value rows(Json::arrayValue);
  for (const DiagLine& line : lines) {
    Json::Value row(Json::objectValue);
    row["at"] = static_cast<Json::Int64>(line.at);
    row["dataId"] = line.dataId;
    row["text"] = line.text;
    rows.append(row);
  }
  return rows;
}

Json::Value ViewJson(const std::string& viewText) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value view;
  std::string errors;
  if (!reader->parse(viewText.data(), viewText.data() + viewText.size(), &view, &errors)) {
    // A failed parse may leave part of the text in view, so a fresh null value is returned
    // instead.
    return Json::Value();
  }
  return view;
}

std::string HistoryJson(const HistoryQuery& query, const HistoryAnswer& answer) {
  std::string out =
      "{\"dataId\":" + std::to_string(query.dataId) + ",\"from\":" + std::to_string(query.from) +
      ",\"to\":" + std::to_string(query.to) + ",\"step\":" + std::to_string(query.step) +
      ",\"records\":" + std::to_string(answer.records) + ",\"series\":[";
  for (std::size_t s = 0; s < answer.series.size(); ++s) {
    const TrendSeries& series = answer.series[s];
    // The comma goes before each element but the first, so no series at all still gives a valid
    // "series":[].
    if (s > 0) out += ',';
    // A label is free text, so it passes through the JSON writer, which adds the quotes and
    // escapes any quote or backslash inside it. The numbers around it need neither.
    out += "{\"label\":" + CompactJson(Json::Value(series.label)) + ",\"points\":[";
    for (std::size_t i = 0; i < series.points.size(); ++i) {
      const TrendPoint& p = series.points[i];
      if (i > 0) out += ',';
      out += '[' + std::to_string(p.t) + ',' + MetricNumber(p.mean) + ',' + MetricNumber(p.min) +
             ',' + MetricNumber(p.max) + ']';
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

}  // namespace console

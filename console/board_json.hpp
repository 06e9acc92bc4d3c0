#pragma once
#include <json/value.h>

#include <string>
#include <vector>

#include "console_state.hpp"
#include "model.hpp"

// The JSON shapes of the console's API.
namespace console {

// One line of compact UTF-8 JSON.
std::string CompactJson(const Json::Value& value);
// {"error":"..."}
std::string ErrorJson(const std::string& message);

// The row of the site page: line, unit, data id, online, last round,
// rounds completed and failed, alarms standing.
Json::Value BoardSummaryJson(const BoardSnapshot& board);
Json::Value AlarmJson(const AlarmEntry& alarm);
Json::Value StatsJson(const LineStats& stats);
Json::Value SetpointJson(const SetpointOffer& offer);
Json::Value DiagJson(const std::vector<DiagLine>& lines);
// The view text as a JSON value; null when it does not parse.
Json::Value ViewJson(const std::string& viewText);

// {"dataId":1,"from":..,"to":..,"step":..,"records":..,"series":[{"label":..,
// "points":[[t,mean,min,max],...]}]}, written by hand: a week's trend has
// thousands of points.
std::string HistoryJson(const HistoryQuery& query, const HistoryAnswer& answer);

}  // namespace console

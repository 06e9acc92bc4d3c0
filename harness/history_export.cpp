/*
 * Turns stored records into CSV rows or JSON lines. ExportHistory settles the columns, opens and
 * counts the history, then takes each record through the time filter, a decoding by the plug-in
 * and a lookup per column. Records go to one stream, progress and refusals to another, so the
 * exported data stays free of messages. A record that cannot be decoded is counted and passed over
 * without ending the export.
 */
#include "history_export.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>

#include "data_view.hpp"
#include "history_reader.hpp"
#include "json_line.hpp"
#include "json_text.hpp"
#include "readable_view.hpp"
#include "record_stamp.hpp"
#include "view/view_walk.hpp"
#include "view_layout.hpp"

// The plug-in's member tables and decoding rules.
using namespace view;

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto kProgressEvery = std::chrono::seconds(1);

// An empty result means an error, which is how ExportHistory reads it. With no labels asked for,
// all view labels but the update time are taken; otherwise the request's own order is kept, and
// one bad label refuses the whole list.
std::vector<std::string> ColumnsOf(const ExportRequest& request, std::string& error) {
  if (request.labels.empty()) {
    std::vector<std::string> all;
    for (const std::string& label : ViewLabels()) {
      if (label != kUpdateTimeKey) all.push_back(label);
    }
    return all;
  }
  for (const std::string& label : request.labels) {
    if (!IsViewLabel(label) || label == "AlertArray") {
      error = "--labels: '" + label + "' is not a member of the data view";
      return {};
    }
  }
  return request.labels;
}

// A missing or null member becomes an empty field, which keeps the later columns in their places.
std::string CsvValue(const std::string& label, const Json::Value* value) {
  if (value == nullptr || value->isNull()) return "";
  if (value->isString()) return CsvField(value->asString());
  if (value->isBool()) return value->asBool() ? "true" : "false";
  if (value->isNumeric()) {
    // A float 0.1 held as a double reads 0.10000000149011612, so single-precision members are
    // narrowed back before they are written.
    return IsSinglePrecisionMember(label) ? JsonFloat(static_cast<float>(value->asDouble()))
                                          : JsonDouble(value->asDouble());
  }
  // Arrays and objects go in as JSON text, whose commas and quotes CsvField then wraps.
  return CsvField(ReadableJson(*value));
}

// The pointer leads into the view and is good only while that view lives; null means the member is
// absent or the view is not an object.
const Json::Value* Member(const Json::Value& view, const std::string& label) {
  return view.isObject() ? view.find(label.data(), label.data() + label.size()) : nullptr;
}

// The view of one stored record, taken from a device made for it alone: a
// device rebuilds its view once per second of its clock, so one device
// would show the first of several records loaded within a second.
std::optional<Json::Value> DecodeRecord(const PluginLibrary& plugin,
                                        const std::vector<std::uint8_t>& record,
                                        std::string& problem) {
  // An exception from the plug-in becomes a problem text, so it costs one record and not the whole
  // export.
  try {
    const std::unique_ptr<SPModbus> device = plugin.CreateModbusDevice(problem);
    if (device == nullptr) return std::nullopt;
    if (!device->LoadFromCache(record.data(), static_cast<int>(record.size()))) {
      problem = "the plug-in refused a record of " + std::to_string(record.size()) + " bytes";
      return std::nullopt;
    }
    Json::Value view = FetchDataView(*device, problem);
    // Needs problem to be empty on entry, since it alone separates a refused text from a record
    // without a view. The latter passes as a null value and is written with no members.
    if (!problem.empty()) return std::nullopt;
    return view;
  } catch (const std::exception& e) {
    problem = std::string("the plug-in threw: ") + e.what();
    return std::nullopt;
  }
}

void WriteLine(std::FILE* out, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
}

}  // namespace

// Text without a comma, quote or line break is returned as it stands. Otherwise it is wrapped in
// quotes and inner quotes are doubled: a"b becomes "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Gives Unix seconds for a date or time. Text without an offset is read as local time, text with Z
// or an offset as that zone's time. upper matters only for a bare date, which then means the day's
// last second instead of its first.
std::optional<std::int64_t> ParseTimeBound(const std::string& text, bool upper,
                                           std::string& error) {
  std::tm fields{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char separator = 'T';
  int consumed = 0;
  // The length check tells a bare date from a longer text: 2026-12-18T20:00 also yields three
  // numbers, but only 10 of its 16 characters are consumed.
  const bool dateOnly =
      std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) == 3 &&
      consumed == static_cast<int>(text.size());
  const std::string bad = "'" + text +
                          "' is not a local date or time such as 2026-12-18, "
                          "2026-12-18T20:00 or 2026-12-18T20:00:05+08:00";
  std::string rest;
  if (!dateOnly) {
    consumed = 0;
    const int got = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d%n", &year, &month, &day,
                                &separator, &hour, &minute, &consumed);
    if (got != 6 || (separator != 'T' && separator != ' ')) {
      error = bad;
      return std::nullopt;
    }
    rest = text.substr(static_cast<std::size_t>(consumed));
    // Seconds are optional. For 2026-12-18T20:00:05+08:00 the rest is ":05+08:00"; this step takes
    // 5 seconds and leaves "+08:00" for the offset.
    if (rest.size() >= 3 && rest[0] == ':') {
      int n = 0;
      if (std::sscanf(rest.c_str(), ":%2d%n", &second, &n) != 1) {
        error = bad;
        return std::nullopt;
      }
      rest = rest.substr(static_cast<std::size_t>(n));
    }
  } else if (upper) {
    // The upper bound is compared inclusively, so 23:59:59 takes in the whole day.
    hour = 23;
    minute = 59;
    second = 59;
  }
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving time applies on that date.
  fields.tm_isdst = -1;
  if (rest.empty()) {
    const std::time_t when = std::mktime(&fields);
    // mktime rolls a day the month lacks into the next one: 2026-02-30 comes back as 2 March, and
    // the changed day gives it away.
    if (when == static_cast<std::time_t>(-1) || fields.tm_mday != day) {
      error = bad;
      return std::nullopt;
    }
    return when;
  }
  int offsetHours = 0, offsetMinutes = 0;
  char sign = '+';
  if (rest == "Z") {
    sign = '+';
  } else if (std::sscanf(rest.c_str(), "%c%2d:%2d%n", &sign, &offsetHours, &offsetMinutes,
                         &consumed) != 3 ||
             consumed != static_cast<int>(rest.size()) || (sign != '+' && sign != '-')) {
    error = bad;
    return std::nullopt;
  }
  const std::int64_t offset = (sign == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
  // timegm reads the fields as UTC, so the offset is taken off again: 20:00:05+08:00 less 28800
  // seconds is 12:00:05 UTC. A negative offset is added by the same subtraction.
  return static_cast<std::int64_t>(timegm(&fields)) - offset;
}

// Returns false before writing anything when the columns, the file or the count fail; after that
// the result is the reader's own, and refused records do not change it.
bool ExportHistory(const ExportRequest& request, const PluginLibrary& plugin, std::FILE* out,
                   std::FILE* messages, std::string& error) {
  const std::vector<std::string> columns = ColumnsOf(request, error);
  if (columns.empty()) return false;
  const std::unique_ptr<HistoryReader> reader = HistoryReader::Open(request.historyPath, error);
  if (reader == nullptr) return false;
  const std::optional<std::int64_t> total = reader->Count(request.dataId, error);
  if (!total) return false;

  // Written before the first record is read, so an export with no matching records still has its
  // header.
  if (request.format == ExportRequest::Format::Csv) {
    std::string header = "time,data_id";
    for (const std::string& label : columns) header += "," + CsvField(label);
    WriteLine(out, header);
  }
  std::int64_t seen = 0;
  std::int64_t written = 0;
  std::int64_t refused = 0;
  SteadyClock::time_point nextProgress = SteadyClock::now() + kProgressEvery;
  const bool read = reader->ForEach(
      request.dataId,
      [&](const HistoryStore::Entry& entry) {
        ++seen;
        // Checked before the time filter, so progress shows even through a long stretch of records
        // outside the bounds.
        if (SteadyClock::now() >= nextProgress) {
          std::fprintf(messages, "ventaro-host: export: %lld of %lld records\n",
                       static_cast<long long>(seen), static_cast<long long>(*total));
          std::fflush(messages);
          nextProgress = SteadyClock::now() + kProgressEvery;
        }
        const std::optional<std::int64_t> stamp = RecordStampSeconds(entry.record);
        // Both bounds are inclusive. Once either is set, a record without a readable stamp is
        // dropped, while an export without bounds keeps it. Filtering comes before decoding, so no
        // device is made for a record that is not wanted.
        if ((request.from || request.to) && (!stamp || (request.from && *stamp < *request.from) ||
                                             (request.to && *stamp > *request.to))) {
          return true;
        }
        std::string problem;
        const std::optional<Json::Value> view = DecodeRecord(plugin, entry.record, problem);
        if (!view) {
          ++refused;
          // The number is the record's position among those read, including any the time filter
          // dropped.
          std::fprintf(messages, "ventaro-host: export: record %lld not decoded: %s\n",
                       static_cast<long long>(seen), problem.c_str());
          return true;
        }
        const std::string time = RecordStampTime(entry.record);
        if (request.format == ExportRequest::Format::Csv) {
          std::string row = time + "," + std::to_string(entry.dataId);
          for (const std::string& label : columns)
            row += "," + CsvValue(label, Member(*view, label));
          WriteLine(out, row);
        } else {
          // Unlike a CSV row, the JSON object simply leaves out a member the view lacks.
          Json::Value shown(Json::objectValue);
          for (const std::string& label : columns) {
            if (const Json::Value* value = Member(*view, label)) shown[label] = *value;
          }
          WriteLine(out, ViewLine(Timed(time, {{"data_id", std::to_string(entry.dataId)}}),
                                  ReadableJson(shown)));
        }
        ++written;
        return true;
      },
      error);
  // The records are flushed ahead of the closing message, so the count is not shown while they are
  // still in the buffer. Records outside the bounds appear in neither number.
  std::fflush(out);
  std::fprintf(messages, "ventaro-host: export: %lld records written, %lld not decoded, from %s\n",
               static_cast<long long>(written), static_cast<long long>(refused),
               request.historyPath.c_str());
  std::fflush(messages);
  return read;
}

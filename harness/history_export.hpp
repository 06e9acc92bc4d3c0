#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "plugin_library.hpp"

// The history a person can read: each stored record decoded by the plug-in
// itself (loaded into a scratch device of its own, which stores nothing,
// and its view taken with command 801), so the export and the live view
// never disagree on a value. Each row's time is the record's own stamp.
struct ExportRequest {
  std::string historyPath;
  enum class Format { Csv, Jsonl } format = Format::Csv;
  std::optional<std::uint32_t> dataId;  // none: every board in the file
  std::optional<std::int64_t> from;     // seconds since the epoch, inclusive
  std::optional<std::int64_t> to;
  std::vector<std::string> labels;  // empty: every member but the reload's "更新时间"
};

// A bound of --from or --to: 2026-12-18 (the whole day: from its start, to
// its end), 2026-12-18T20:00 or 2026-12-18 20:00:05 in local time, or with
// an offset (+08:00, Z). Nothing, with a reason, for another text.
std::optional<std::int64_t> ParseTimeBound(const std::string& text, bool upper, std::string& error);

// What an export does with a row; exposed so tests can check the columns.
std::string CsvField(const std::string& text);

// Writes the export on out, a header row first for CSV, and progress lines
// on messages. False, with error, when the database cannot be read or a
// label is not in the view; records the plug-in refuses are counted and
// reported, not written.
bool ExportHistory(const ExportRequest& request, const PluginLibrary& plugin, std::FILE* out,
                   std::FILE* messages, std::string& error);

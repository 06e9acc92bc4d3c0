#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model.hpp"

struct sqlite3;

namespace console {

// The numeric members of a data view, in the view's member order.
std::vector<std::pair<std::string, double>> NumericMembers(const std::string& viewText);

// The numbers of each round, kept beside the host's history records so a
// trend over a week reads numbers instead of decoding every record again.
//
// Table history_values: data_id, stored_at (seconds since the epoch, as the
// record's), layout_id and numbers, the values as little-endian doubles in
// the order of the layout's labels. Table history_value_layouts: layout_id
// and labels, a JSON array. A board's layout changes only when its view
// gains or loses a numeric member, so a round costs one row of a few
// hundred bytes.
class HistoryValues {
 public:
  static std::unique_ptr<HistoryValues> Open(const std::string& path, std::string& error);
  ~HistoryValues();
  HistoryValues(const HistoryValues&) = delete;
  HistoryValues& operator=(const HistoryValues&) = delete;

  // Stores the numeric members of the view; a view without any stores nothing.
  bool Store(std::uint32_t dataId, std::int64_t storedAt, const std::string& viewText,
             std::string& error);

  // Reads through a connection of its own, so it may run on any thread
  // while a line thread stores.
  static HistoryAnswer Query(const std::string& path, const HistoryQuery& query);

 private:
  HistoryValues(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}
  bool LayoutId(const std::string& labels, std::int64_t& id, std::string& error);

  std::string path_;
  sqlite3* db_;
  std::string lastLabels_;
  std::int64_t lastLayoutId_ = -1;
};

}  // namespace console

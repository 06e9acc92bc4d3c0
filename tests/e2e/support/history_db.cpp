/*
 * Looks into the history database through SqliteProbe connections of its own, separate from the
 * harness's. The two readers open it read-only for each call, while HistoryWriteLock keeps one
 * connection and its transaction open for its lifetime.
 */
#include "support/history_db.hpp"

#include "sqlite_probe.hpp"

namespace e2e {

std::string Hex(const void* bytes, int length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  for (int i = 0; i < length; ++i) {
    // High digit first: the byte 0xA7 gives "a7".
    hex += kDigits[b[i] >> 4];
    hex += kDigits[b[i] & 0xF];
  }
  return hex;
}

std::vector<StoredRow> StoredRows(const std::string& path) {
  std::vector<StoredRow> rows;
  const SqliteProbe db(path, SqliteProbe::Access::kReadOnly);
  const auto found = db.Rows("SELECT data_id, record FROM device_history ORDER BY id");
  // A failed query counts as no rows.
  for (const SqliteProbe::Row& row : found.value_or(std::vector<SqliteProbe::Row>{})) {
    rows.push_back({std::stoll(row[0]), Hex(row[1].data(), static_cast<int>(row[1].size()))});
  }
  return rows;
}

std::string IntegrityCheck(const std::string& path) {
  const SqliteProbe db(path, SqliteProbe::Access::kReadOnly);
  const auto found = db.Rows("PRAGMA integrity_check");
  if (!found) return "cannot check: " + db.Error();
  std::string verdict;
  for (const SqliteProbe::Row& row : *found) {
    // SQLite may report several problems, one per row; they are joined into one text.
    if (!verdict.empty()) verdict += "; ";
    verdict += row[0];
  }
  return verdict;
}

// BEGIN IMMEDIATE takes the write lock at once, not at the first write. db_ is declared before
// held_, so the connection exists when the statement runs.
HistoryWriteLock::HistoryWriteLock(const std::string& path)
    : db_(path), held_(db_.Run("BEGIN IMMEDIATE")) {}

HistoryWriteLock::~HistoryWriteLock() {
  if (held_) db_.Run("ROLLBACK");
}

}  // namespace e2e

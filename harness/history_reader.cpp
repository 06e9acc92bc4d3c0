/*
 * Queries stored device records through an SQLite connection opened read-only. Opening proves that
 * the expected table and columns exist, so the counting and walking queries can rely on them. Both
 * build their filter in the same helper and therefore select the same rows for the same data id,
 * as long as the database doesn't change between the two calls. Every statement belongs to the
 * call that prepared it and is finalized when that call returns.
 */
#include "history_reader.hpp"

#include <sqlite3.h>

#include <cstring>

namespace {

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Gives null when SQL doesn't compile; the reason then stays on the connection until its next
// call, so callers read the message straight away.
Statement Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  return Statement(statement);
}

// Starts with a space because it is appended to a finished FROM clause: 101 gives " WHERE data_id
// = 101", no id gives an empty text and so every row.
std::string Where(std::optional<std::uint32_t> dataId) {
  return dataId ? " WHERE data_id = " + std::to_string(*dataId) : "";
}

}  // namespace

std::unique_ptr<HistoryReader> HistoryReader::Open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    error =
        "history database " + path + ": " + (db == nullptr ? "out of memory" : sqlite3_errmsg(db));
    // SQLite usually hands out a connection even when opening fails, and it must still be closed;
    // closing null does nothing.
    sqlite3_close_v2(db);
    return nullptr;
  }
  // From here the reader owns the connection, so the refusal below closes it too.
  std::unique_ptr<HistoryReader> reader(new HistoryReader(path, db));
  // SQLite can open a file without reading it. Compiling this query makes it read the schema,
  // which exposes a file of another kind or a missing column; no row is fetched.
  const Statement probe =
      Prepare(db, "SELECT data_id, stored_at, record FROM device_history LIMIT 0");
  if (probe == nullptr) {
    error = "history database " + path + ": not a history database (" + sqlite3_errmsg(db) + ")";
    return nullptr;
  }
  return reader;
}

HistoryReader::~HistoryReader() {
  sqlite3_close_v2(db_);
}

std::string HistoryReader::Problem() const {
  return "history database " + path_ + ": " + sqlite3_errmsg(db_);
}

std::optional<std::int64_t> HistoryReader::Count(std::optional<std::uint32_t> dataId,
                                                 std::string& error) {
  const Statement count = Prepare(db_, "SELECT count(*) FROM device_history" + Where(dataId));
  if (count == nullptr || sqlite3_step(count.get()) != SQLITE_ROW) {
    error = Problem();
    return std::nullopt;
  }
  return sqlite3_column_int64(count.get(), 0);
}

bool HistoryReader::ForEach(std::optional<std::uint32_t> dataId,
                            const std::function<bool(const HistoryStore::Entry&)>& each,
                            std::string& error) {
  const Statement rows = Prepare(db_, "SELECT data_id, stored_at, record FROM device_history" +
                                          Where(dataId) + " ORDER BY id");
  if (rows == nullptr) {
    error = Problem();
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    HistoryStore::Entry entry;
    entry.dataId = static_cast<std::uint32_t>(sqlite3_column_int64(rows.get(), 0));
    entry.storedAt = sqlite3_column_int64(rows.get(), 1);
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(rows.get(), 2));
    // SQLite gives a null pointer for an empty blob, which leaves the record empty. The bytes are
    // copied because the pointer is valid only until the next step.
    if (bytes != nullptr) entry.record.assign(bytes, bytes + sqlite3_column_bytes(rows.get(), 2));
    // Stopping early at the callback's wish counts as success; false is kept for database errors.
    if (!each(entry)) return true;
  }
  if (rc != SQLITE_DONE) {
    error = Problem();
    return false;
  }
  return true;
}

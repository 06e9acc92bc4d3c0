/*
 * Wraps one SQLite connection and reports failures through return values instead of exceptions.
 * Each query prepares, steps and finalizes its own statement, so no statement stays open between
 * calls.
 */
#include "sqlite_probe.hpp"

#include <sqlite3.h>

SqliteProbe::SqliteProbe(const std::string& path, Access access) {
  const int flags = access == Access::kReadOnly ? SQLITE_OPEN_READONLY
                                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  // A failed open is only remembered here; SQLite usually still hands back a handle, which Error
  // reads and the destructor closes.
  open_ = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) == SQLITE_OK;
}

SqliteProbe::~SqliteProbe() {
  sqlite3_close_v2(db_);
}

std::string SqliteProbe::Text(const char* sql) const {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
    return "error: " + Error();
  }
  std::string text;
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    const unsigned char* value = sqlite3_column_text(statement, 0);
    // An SQL NULL becomes the word NULL, which keeps it apart from the empty text of no row.
    text = value == nullptr ? "NULL" : reinterpret_cast<const char*>(value);
  } else if (rc != SQLITE_DONE) {
    text = "error: " + Error();
  }
  // Comes after the copy into text, because the column's memory belongs to the statement.
  sqlite3_finalize(statement);
  return text;
}

std::optional<std::vector<SqliteProbe::Row>> SqliteProbe::Rows(const char* sql) const {
  sqlite3_stmt* statement = nullptr;
  if (!open_ || sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
    return std::nullopt;
  }
  std::vector<Row> rows;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    Row& row = rows.emplace_back();
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      // The pointer is null for an SQL NULL and for an empty blob, so both give "".
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, c));
      row.emplace_back(
          bytes == nullptr
              ? ""
              : std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
    }
  }
  sqlite3_finalize(statement);
  // An error partway discards the rows already read.
  if (rc != SQLITE_DONE) return std::nullopt;
  return rows;
}

bool SqliteProbe::Run(const char* sql) const {
  return open_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string SqliteProbe::Error() const {
  return db_ == nullptr ? "out of memory" : sqlite3_errmsg(db_);
}

#pragma once
#include <sqlite3.h>

#include <string>

// A second connection to a database, as an outside reader of the history
// opens it.
class SqliteProbe {
 public:
  explicit SqliteProbe(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
  ~SqliteProbe() { sqlite3_close_v2(db_); }
  SqliteProbe(const SqliteProbe&) = delete;
  SqliteProbe& operator=(const SqliteProbe&) = delete;

  // The first column of the first row as text; "error: ..." when the
  // statement fails, "" when it gives no row.
  std::string Text(const char* sql) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
      return std::string("error: ") + sqlite3_errmsg(db_);
    }
    std::string text;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
      const unsigned char* value = sqlite3_column_text(statement, 0);
      text = value == nullptr ? "NULL" : reinterpret_cast<const char*>(value);
    } else if (rc != SQLITE_DONE) {
      text = std::string("error: ") + sqlite3_errmsg(db_);
    }
    sqlite3_finalize(statement);
    return text;
  }

 private:
  sqlite3* db_ = nullptr;
};

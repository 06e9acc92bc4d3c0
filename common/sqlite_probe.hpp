#pragma once
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// A second connection to a database, as an outside reader of the history
// (a report tool, sqlite3 on the command line) opens it.
class SqliteProbe {
 public:
  enum class Access { kReadWrite, kReadOnly };
  // kReadWrite makes the file when it is missing; kReadOnly does not.
  explicit SqliteProbe(const std::string& path, Access access = Access::kReadWrite);
  ~SqliteProbe();
  SqliteProbe(const SqliteProbe&) = delete;
  SqliteProbe& operator=(const SqliteProbe&) = delete;

  // The first column of the first row as text; "error: ..." when the
  // statement fails, "" when it gives no row.
  std::string Text(const char* sql) const;
  // Every row, each column's bytes as SQLite gives them (a blob unchanged);
  // nullopt when the database cannot be opened or the statement fails.
  using Row = std::vector<std::string>;
  std::optional<std::vector<Row>> Rows(const char* sql) const;
  // Runs statements that give no rows; false when one fails.
  bool Run(const char* sql) const;
  // The connection's last error.
  std::string Error() const;

 private:
  sqlite3* db_ = nullptr;
  bool open_ = false;
};

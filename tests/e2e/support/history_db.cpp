#include "support/history_db.hpp"

#include <sqlite3.h>

namespace e2e {

std::string Hex(const void* bytes, int length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  for (int i = 0; i < length; ++i) {
    hex += kDigits[b[i] >> 4];
    hex += kDigits[b[i] & 0xF];
  }
  return hex;
}

std::vector<StoredRow> StoredRows(const std::string& path) {
  std::vector<StoredRow> rows;
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT data_id, record FROM device_history ORDER BY id", -1, &select,
                         nullptr) == SQLITE_OK) {
    while (sqlite3_step(select) == SQLITE_ROW) {
      rows.push_back({sqlite3_column_int64(select, 0),
                      Hex(sqlite3_column_blob(select, 1), sqlite3_column_bytes(select, 1))});
    }
  }
  sqlite3_finalize(select);
  sqlite3_close_v2(db);
  return rows;
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_stmt* check = nullptr;
  std::string verdict;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) != SQLITE_OK) {
    verdict = std::string("cannot check: ") + sqlite3_errmsg(db);
  }
  while (check != nullptr && sqlite3_step(check) == SQLITE_ROW) {
    if (!verdict.empty()) verdict += "; ";
    verdict += reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
  }
  sqlite3_finalize(check);
  sqlite3_close_v2(db);
  return verdict;
}

HistoryWriteLock::HistoryWriteLock(const std::string& path) {
  held_ = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
          sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

HistoryWriteLock::~HistoryWriteLock() {
  if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
}

}  // namespace e2e

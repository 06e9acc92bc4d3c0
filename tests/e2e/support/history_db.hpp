#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sqlite_probe.hpp"

namespace e2e {

// Bytes as the trace writes them: lowercase hex.
std::string Hex(const void* bytes, int length);

struct StoredRow {
  std::int64_t dataId;
  std::string recordHex;
};

// The harness's history table as any SQLite reader sees it, in insertion
// order; empty when the database cannot be read.
std::vector<StoredRow> StoredRows(const std::string& path);

// What PRAGMA integrity_check says of the database: "ok" when it is sound.
std::string IntegrityCheck(const std::string& path);

// Another writer on the database, as a report tool that holds a write
// transaction open: the harness's stores wait for it.
class HistoryWriteLock {
 public:
  explicit HistoryWriteLock(const std::string& path);
  ~HistoryWriteLock();
  HistoryWriteLock(const HistoryWriteLock&) = delete;
  HistoryWriteLock& operator=(const HistoryWriteLock&) = delete;
  bool Held() const { return held_; }

 private:
  SqliteProbe db_;
  bool held_;
};

}  // namespace e2e

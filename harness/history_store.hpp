#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// The host's device history: every record a device asks to store, kept in an
// SQLite database in WAL mode, so a reader (sqlite3 on the command line, a
// report tool) never blocks the polling host.
//
// Table device_history: id (insertion order), data_id, stored_at (seconds
// since the epoch, the host's clock when the record came in) and record (the
// device's record, byte for byte). The newest record of a data id is the one
// stored last, whatever the clock said: a clock set back must not bring an
// older state back at the next start.
class HistoryStore {
 public:
  struct Entry {
    std::uint32_t dataId = 0;
    std::int64_t storedAt = 0;
    std::vector<std::uint8_t> record;
  };

  // Opens or creates the database. A file that is not an SQLite database,
  // cannot be written or holds another schema is refused with one line that
  // names the file.
  static std::unique_ptr<HistoryStore> Open(const std::string& path, std::string& error);
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // One record, in a transaction of its own: stored completely or not at all.
  bool Append(std::uint32_t dataId, std::int64_t storedAt, const std::vector<std::uint8_t>& record,
              std::string& error);

  // The record stored last for the data id; newest stays empty when there is
  // none. False when the database could not be read.
  bool Newest(std::uint32_t dataId, std::optional<Entry>& newest, std::string& error);

  const std::string& Path() const { return path_; }

 private:
  struct Statements;
  HistoryStore(std::string path, sqlite3* db);
  std::string Problem() const;

  // The boards of a site store from their lines' threads through the one
  // connection and its prepared statements.
  std::mutex mutex_;
  std::string path_;
  sqlite3* db_;
  std::unique_ptr<Statements> statements_;
};

#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "history_store.hpp"

struct sqlite3;

// The history database opened to be read, never written: an export runs
// beside a polling host, or on a copy taken from the site.
class HistoryReader {
 public:
  // A file that does not exist, or is not a history database, is refused
  // with one line naming it.
  static std::unique_ptr<HistoryReader> Open(const std::string& path, std::string& error);
  ~HistoryReader();
  HistoryReader(const HistoryReader&) = delete;
  HistoryReader& operator=(const HistoryReader&) = delete;

  // Records of the data id (every data id when none), in the order stored.
  std::optional<std::int64_t> Count(std::optional<std::uint32_t> dataId, std::string& error);
  // Calls each with every such record; stops early when each returns false.
  bool ForEach(std::optional<std::uint32_t> dataId,
               const std::function<bool(const HistoryStore::Entry&)>& each, std::string& error);

 private:
  HistoryReader(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}
  std::string Problem() const;

  std::string path_;
  sqlite3* db_;
};

#include "history_store.hpp"

#include <sqlite3.h>
#include <strings.h>

#include <cstring>
#include <iterator>

namespace {

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// A column of the history table as PRAGMA table_info describes it.
struct Column {
  const char* name;
  const char* type;
  bool notNull;
  int primaryKey;
};

constexpr Column kColumns[] = {
    {"id", "INTEGER", false, 1},
    {"data_id", "INTEGER", true, 0},
    {"stored_at", "INTEGER", true, 0},
    {"record", "BLOB", true, 0},
};

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS device_history (id INTEGER PRIMARY KEY, data_id INTEGER NOT "
    "NULL, stored_at INTEGER NOT NULL, record BLOB NOT NULL)";

constexpr const char* kCreateSchema[] = {
    "BEGIN IMMEDIATE",
    kCreateTable,
    "CREATE INDEX IF NOT EXISTS device_history_newest ON device_history (data_id, id)",
    "COMMIT",
};

constexpr const char* kInsert =
    "INSERT INTO device_history (data_id, stored_at, record) VALUES (?1, ?2, ?3)";
constexpr const char* kNewest =
    "SELECT data_id, stored_at, record FROM device_history WHERE data_id = ?1 "
    "ORDER BY id DESC LIMIT 1";

// The connection's settings. A stored round must survive a power cut, so
// every commit reaches the disk whatever the library's build default for WAL
// mode. The store only appends and reads back its newest row: pages it has
// written are not worth keeping, and a small cache keeps a host that runs for
// years at the same size once its first rounds are stored.
constexpr const char* kConnectionSettings[] = {
    "PRAGMA synchronous = FULL",
    "PRAGMA cache_size = -64",
};

// How long a write waits for another process that holds the database.
constexpr int kBusyTimeoutMs = 2000;

Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  return Statement(statement);
}

// Runs a statement without parameters to its end; its rows are not wanted.
bool Run(sqlite3* db, const char* sql) {
  const Statement statement = Prepare(db, sql);
  if (statement == nullptr) return false;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE;
}

// The first column of the first row as text; nullopt when the statement
// fails or gives no row.
std::optional<std::string> FirstText(sqlite3* db, const char* sql) {
  const Statement statement = Prepare(db, sql);
  if (statement == nullptr || sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  const unsigned char* text = sqlite3_column_text(statement.get(), 0);
  return std::string(text == nullptr ? "" : reinterpret_cast<const char*>(text));
}

// A row of PRAGMA table_info: cid, name, type, notnull, dflt_value, pk.
bool ColumnMatches(sqlite3_stmt* row, const Column& column) {
  const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
  const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
  return name != nullptr && type != nullptr && std::strcmp(name, column.name) == 0 &&
         strcasecmp(type, column.type) == 0 &&
         (sqlite3_column_int(row, 3) != 0) == column.notNull &&
         sqlite3_column_int(row, 5) == column.primaryKey;
}

constexpr const char* kOtherColumns =
    "table device_history has other columns than a history database";

// Empty when device_history has exactly the columns this host writes;
// otherwise what is wrong. nullopt when the database could not be read.
std::optional<std::string> SchemaProblem(sqlite3* db) {
  const Statement info = Prepare(db, "PRAGMA table_info(device_history)");
  if (info == nullptr) return std::nullopt;
  std::size_t seen = 0;
  int rc;
  while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
    if (seen >= std::size(kColumns) || !ColumnMatches(info.get(), kColumns[seen])) {
      return std::string(kOtherColumns);
    }
    ++seen;
  }
  if (rc != SQLITE_DONE) return std::nullopt;
  if (seen == 0) return std::string("not a history database: no table device_history");
  return std::string(seen == std::size(kColumns) ? "" : kOtherColumns);
}

}  // namespace

struct HistoryStore::Statements {
  Statement insert;
  Statement newest;
};

std::unique_ptr<HistoryStore> HistoryStore::Open(const std::string& path, std::string& error) {
  const std::string name = "history database " + path + ": ";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    error = name + (db == nullptr ? "out of memory" : sqlite3_errmsg(db));
    if (db != nullptr && sqlite3_system_errno(db) != 0) {
      error += std::string(" (") + std::strerror(sqlite3_system_errno(db)) + ")";
    }
    sqlite3_close_v2(db);
    return nullptr;
  }
  std::unique_ptr<HistoryStore> store(new HistoryStore(path, db));
  const auto schemaRefused = [&] {
    const std::optional<std::string> problem = SchemaProblem(db);
    if (problem && problem->empty()) return false;
    error = problem ? name + *problem : store->Problem();
    return true;
  };
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (sqlite3_db_readonly(db, "main") == 1) {
    error = name + "cannot be written";
    return nullptr;
  }

  // Read before anything is written, so that a file this host refuses is
  // left exactly as it was.
  const std::optional<std::string> objects = FirstText(db, "SELECT count(*) FROM sqlite_master");
  if (!objects) {
    error = store->Problem();
    return nullptr;
  }
  const bool empty = *objects == "0";
  if (!empty && schemaRefused()) return nullptr;

  const std::optional<std::string> mode = FirstText(db, "PRAGMA journal_mode = WAL");
  if (!mode || *mode != "wal") {
    error =
        mode ? name + "cannot use WAL mode (journal mode stays " + *mode + ")" : store->Problem();
    return nullptr;
  }
  for (const char* sql : kConnectionSettings) {
    if (!Run(db, sql)) {
      error = store->Problem();
      return nullptr;
    }
  }
  if (empty) {
    for (const char* sql : kCreateSchema) {
      if (!Run(db, sql)) {
        error = store->Problem();
        return nullptr;
      }
    }
    // Another host may have created the table in the meantime.
    if (schemaRefused()) return nullptr;
  }

  store->statements_.reset(new Statements{Prepare(db, kInsert), Prepare(db, kNewest)});
  if (store->statements_->insert == nullptr || store->statements_->newest == nullptr) {
    error = store->Problem();
    return nullptr;
  }
  return store;
}

HistoryStore::HistoryStore(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

HistoryStore::~HistoryStore() {
  statements_.reset();
  sqlite3_close_v2(db_);
}

std::string HistoryStore::Problem() const {
  return "history database " + path_ + ": " + sqlite3_errmsg(db_);
}

bool HistoryStore::Append(std::uint32_t dataId, std::int64_t storedAt,
                          const std::vector<std::uint8_t>& record, std::string& error) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // SQLite binds a null pointer as NULL; an empty record is an empty blob.
  static const std::uint8_t kNothing = 0;
  sqlite3_stmt* insert = statements_->insert.get();
  sqlite3_bind_int64(insert, 1, dataId);
  sqlite3_bind_int64(insert, 2, storedAt);
  sqlite3_bind_blob(insert, 3, record.empty() ? &kNothing : record.data(),
                    static_cast<int>(record.size()), SQLITE_STATIC);
  // Outside an explicit transaction the statement is its own transaction.
  const bool stored = sqlite3_step(insert) == SQLITE_DONE;
  if (!stored) error = Problem();
  sqlite3_reset(insert);
  sqlite3_clear_bindings(insert);
  return stored;
}

bool HistoryStore::Newest(std::uint32_t dataId, std::optional<Entry>& newest, std::string& error) {
  const std::lock_guard<std::mutex> lock(mutex_);
  sqlite3_stmt* select = statements_->newest.get();
  sqlite3_bind_int64(select, 1, dataId);
  const int rc = sqlite3_step(select);
  newest.reset();
  if (rc == SQLITE_ROW) {
    Entry entry;
    entry.dataId = static_cast<std::uint32_t>(sqlite3_column_int64(select, 0));
    entry.storedAt = sqlite3_column_int64(select, 1);
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(select, 2));
    entry.record.assign(bytes, bytes + sqlite3_column_bytes(select, 2));
    newest = std::move(entry);
  } else if (rc != SQLITE_DONE) {
    error = Problem();
  }
  sqlite3_reset(select);
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

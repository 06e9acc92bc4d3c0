/*
 * Stores the numeric members of a view in SQLite and reads them back as downsampled trends. Store
 * saves a view's list of labels once as a layout, and each row holds the layout's id and the
 * numbers packed in the order of those labels. Query opens a read-only connection of its own,
 * looks up where each asked label sits in a row's layout and feeds that number to the label's
 * Downsampler. Label order and byte order thus bind the two sides: changing either makes rows
 * already stored read wrongly.
 */
#include "history_values.hpp"

#include <json/reader.h>
#include <json/writer.h>
#include <sqlite3.h>

#include <cstring>
#include <map>

#include "downsample.hpp"

namespace console {
namespace {

// How long SQLite retries on a database locked by another connection before the call fails as
// busy.
constexpr int kBusyTimeoutMs = 2000;

// The numbers can be decoded again from the records, so a commit need not
// wait for the disk as a record's does.
constexpr const char* kSchema[] = {
    "PRAGMA journal_mode = WAL",
    "PRAGMA synchronous = NORMAL",
    "CREATE TABLE IF NOT EXISTS history_value_layouts (layout_id INTEGER PRIMARY KEY, labels "
    "TEXT NOT NULL UNIQUE)",
    "CREATE TABLE IF NOT EXISTS history_values (data_id INTEGER NOT NULL, stored_at INTEGER NOT "
    "NULL, layout_id INTEGER NOT NULL, numbers BLOB NOT NULL)",
    "CREATE INDEX IF NOT EXISTS history_values_time ON history_values (data_id, stored_at)",
};

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// On failure the pointer stays null, so callers test the result and take the reason from the
// connection through Problem.
Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  return Statement(statement);
}

std::string Problem(sqlite3* db, const std::string& path) {
  return "history database " + path + ": " + sqlite3_errmsg(db);
}

void PutDouble(std::string& out, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

double GetDouble(const unsigned char* at) {
  std::uint64_t bits = 0;
  // Starts at the last byte, the highest one, and so reverses PutDouble.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | at[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

Json::Value Parse(const std::string& text, bool& ok) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  ok = reader->parse(text.data(), text.data() + text.size(), &value, &errors);
  return value;
}

}  // namespace

std::vector<std::pair<std::string, double>> NumericMembers(const std::string& viewText) {
  bool ok = false;
  const Json::Value view = Parse(viewText, ok);
  std::vector<std::pair<std::string, double>> members;
  if (!ok || !view.isObject()) return members;
  // jsoncpp walks an object's members sorted by name, so two views with the same members give the
  // same label list whatever their order in the text. From {"b":2.5,"a":1,"c":true} come a and b;
  // the boolean is left out.
  for (auto it = view.begin(); it != view.end(); ++it) {
    if (it->isNumeric() && !it->isBool()) members.emplace_back(it.name(), it->asDouble());
  }
  return members;
}

std::unique_ptr<HistoryValues> HistoryValues::Open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // SQLite hands back a connection even when opening fails, unless memory ran out. It holds the
    // error message and still has to be closed.
    error = db == nullptr ? "history database " + path + ": out of memory" : Problem(db, path);
    sqlite3_close_v2(db);
    return nullptr;
  }
  // From here the object owns the connection, so the early return below closes it through the
  // destructor.
  std::unique_ptr<HistoryValues> values(new HistoryValues(path, db));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  for (const char* sql : kSchema) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      error = Problem(db, path);
      return nullptr;
    }
  }
  return values;
}

HistoryValues::~HistoryValues() {
  sqlite3_close_v2(db_);
}

bool HistoryValues::LayoutId(const std::string& labels, std::int64_t& id, std::string& error) {
  // Successive views with the same labels reuse the last id and skip both statements.
  if (labels == lastLabels_) {
    id = lastLayoutId_;
    return true;
  }
  // The labels column is unique, so the insert does nothing for a known layout. The select must
  // run after it, and then finds the id of an old and a new layout alike.
  const Statement insert =
      Prepare(db_, "INSERT OR IGNORE INTO history_value_layouts (labels) VALUES (?1)");
  const Statement select =
      Prepare(db_, "SELECT layout_id FROM history_value_layouts WHERE labels = ?1");
  if (insert == nullptr || select == nullptr) {
    error = Problem(db_, path_);
    return false;
  }
  // SQLITE_STATIC makes SQLite read the caller's text without copying it; labels outlives both
  // statements, which end with this function.
  sqlite3_bind_text(insert.get(), 1, labels.data(), static_cast<int>(labels.size()), SQLITE_STATIC);
  sqlite3_bind_text(select.get(), 1, labels.data(), static_cast<int>(labels.size()), SQLITE_STATIC);
  if (sqlite3_step(insert.get()) != SQLITE_DONE || sqlite3_step(select.get()) != SQLITE_ROW) {
    error = Problem(db_, path_);
    return false;
  }
  id = sqlite3_column_int64(select.get(), 0);
  lastLabels_ = labels;
  lastLayoutId_ = id;
  return true;
}

bool HistoryValues::Store(std::uint32_t dataId, std::int64_t storedAt, const std::string& viewText,
                          std::string& error) {
  const auto members = NumericMembers(viewText);
  // A view without numbers is no failure: no row is written, and Query will not count it as a
  // record.
  if (members.empty()) return true;
  Json::Value labels(Json::arrayValue);
  std::string numbers;
  for (const auto& [label, value] : members) {
    // Label and number are appended in the same pass, so the label at index i has its number at
    // byte 8 * i.
    labels.append(label);
    PutDouble(numbers, value);
  }
  Json::StreamWriterBuilder compact;
  compact["indentation"] = "";
  compact["emitUTF8"] = true;
  std::int64_t layout = 0;
  if (!LayoutId(Json::writeString(compact, labels), layout, error)) return false;
  const Statement insert = Prepare(db_,
                                   "INSERT INTO history_values (data_id, stored_at, layout_id, "
                                   "numbers) VALUES (?1, ?2, ?3, ?4)");
  if (insert == nullptr) {
    error = Problem(db_, path_);
    return false;
  }
  sqlite3_bind_int64(insert.get(), 1, dataId);
  sqlite3_bind_int64(insert.get(), 2, storedAt);
  sqlite3_bind_int64(insert.get(), 3, layout);
  sqlite3_bind_blob(insert.get(), 4, numbers.data(), static_cast<int>(numbers.size()),
                    SQLITE_STATIC);
  if (sqlite3_step(insert.get()) != SQLITE_DONE) {
    error = Problem(db_, path_);
    return false;
  }
  return true;
}

HistoryAnswer HistoryValues::Query(const std::string& path, const HistoryQuery& query) {
  HistoryAnswer answer;
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // Takes ownership before the result is checked, so a failed open is closed too. Declared ahead
  // of the statements, it is destroyed after they are finalized.
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close_v2);
  if (opened != SQLITE_OK) {
    answer.error =
        raw == nullptr ? "history database " + path + ": out of memory" : Problem(raw, path);
    return answer;
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  // BETWEEN includes both ends, as the Downsampler does. No order is asked for, since each sample
  // is placed in its bucket by its own time.
  const Statement rows = Prepare(raw,
                                 "SELECT stored_at, layout_id, numbers FROM history_values WHERE "
                                 "data_id = ?1 AND stored_at BETWEEN ?2 AND ?3");
  const Statement layoutLabels =
      Prepare(raw, "SELECT labels FROM history_value_layouts WHERE layout_id = ?1");
  if (rows == nullptr || layoutLabels == nullptr) {
    // A database this console never stored numbers into has no trend yet.
    answer.ok = true;
    for (const std::string& label : query.labels) answer.series.push_back({label, {}});
    return answer;
  }

  // One per asked label, all with the same range and step, so the points of different series fall
  // on the same bucket times.
  std::vector<Downsampler> series(query.labels.size(),
                                  Downsampler(query.from, query.to, query.step));
  // Per layout, the position of each asked label in its numbers; -1 absent.
  std::map<std::int64_t, std::vector<int>> positions;
  // With stored labels ["a","b","c"] and asked labels c and x the result is {2, -1}. Each layout
  // is looked up once per query, also when its row is absent. The returned reference stays valid
  // as layouts are added, because a std::map does not move its elements.
  const auto positionsOf = [&](std::int64_t layout) -> const std::vector<int>& {
    auto it = positions.find(layout);
    if (it != positions.end()) return it->second;
    std::vector<int> at(query.labels.size(), -1);
    sqlite3_bind_int64(layoutLabels.get(), 1, layout);
    if (sqlite3_step(layoutLabels.get()) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(layoutLabels.get(), 0));
      bool ok = false;
      const Json::Value labels = Parse(text == nullptr ? "" : text, ok);
      for (Json::ArrayIndex i = 0; ok && labels.isArray() && i < labels.size(); ++i) {
        for (std::size_t q = 0; q < query.labels.size(); ++q) {
          if (labels[i].isString() && labels[i].asString() == query.labels[q]) {
            at[q] = static_cast<int>(i);
          }
        }
      }
    }
    // Readies the statement for the next layout. It also ends the life of text, which belongs to
    // the statement, so parsing has to come before it.
    sqlite3_reset(layoutLabels.get());
    return positions.emplace(layout, std::move(at)).first->second;
  };

  sqlite3_bind_int64(rows.get(), 1, query.dataId);
  sqlite3_bind_int64(rows.get(), 2, query.from);
  sqlite3_bind_int64(rows.get(), 3, query.to);
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    ++answer.records;
    const std::int64_t t = sqlite3_column_int64(rows.get(), 0);
    const std::vector<int>& at = positionsOf(sqlite3_column_int64(rows.get(), 1));
    // The blob belongs to the rows statement and is valid until its next step; each number is
    // decoded within this pass.
    const auto* numbers = static_cast<const unsigned char*>(sqlite3_column_blob(rows.get(), 2));
    // Counts whole numbers only: a blob of 20 bytes gives 2, and a label whose position lies
    // beyond that is skipped for this row.
    const int count = sqlite3_column_bytes(rows.get(), 2) / 8;
    for (std::size_t q = 0; q < at.size(); ++q) {
      if (at[q] >= 0 && at[q] < count) series[q].Add(t, GetDouble(numbers + 8 * at[q]));
    }
  }
  // The loop also ends on an error, such as a lock held too long. The points gathered so far are
  // then dropped, so a partial trend is not taken for a full one.
  if (rc != SQLITE_DONE) {
    answer.error = Problem(raw, path);
    return answer;
  }
  answer.ok = true;
  for (std::size_t q = 0; q < query.labels.size(); ++q) {
    // A label without samples still gets its series, with no points, so the answer keeps the order
    // and number of the asked labels.
    answer.series.push_back({query.labels[q], series[q].Points()});
  }
  return answer;
}

}  // namespace console

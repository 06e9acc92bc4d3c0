/*
 * Runs HistoryStore against real SQLite files in a scratch directory and checks from outside the
 * store what reached the disk. Records go in through Append and come back through Newest, while a
 * SqliteProbe on the same path reads rows and the journal mode, or changes the schema behind the
 * store's back. Nothing else can run until Open has succeeded, so each test either asserts a
 * non-null store or expects Open to refuse the file.
 */
#include "history_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scratch_dir.hpp"
#include "sqlite_probe.hpp"

namespace {

// One repeated byte makes a record recognisable from its first byte alone, which is how the SQL
// check below tells the three rows apart.
std::vector<std::uint8_t> Record(std::uint8_t fill) {
  return std::vector<std::uint8_t>(243, fill);
}

// A failed open is only recorded here and the null pointer is returned, so callers assert on the
// result before they dereference it.
std::unique_ptr<HistoryStore> OpenOrFail(const std::string& path) {
  std::string error;
  std::unique_ptr<HistoryStore> store = HistoryStore::Open(path, error);
  EXPECT_NE(store, nullptr) << error;
  return store;
}

// Keeps two outcomes apart: a query that fails is a test failure with its error text, while a data
// id without rows gives an empty optional and no failure.
std::optional<HistoryStore::Entry> Newest(HistoryStore& store, std::uint32_t dataId) {
  std::optional<HistoryStore::Entry> newest;
  std::string error;
  EXPECT_TRUE(store.Newest(dataId, newest, error)) << error;
  return newest;
}

TEST(HistoryStore, KeepsOneRowPerRecordInWalModeAndFindsTheNewestPerDataId) {
  ScratchDir dir;
  const std::string path = dir.File("history.db");
  {
    const auto store = OpenOrFail(path);
    ASSERT_NE(store, nullptr);
    std::string error;
    ASSERT_TRUE(store->Append(7, 2000, Record(0x11), error)) << error;
    ASSERT_TRUE(store->Append(8, 2001, Record(0x22), error)) << error;
    // The clock went back: the record stored last is still the newest.
    ASSERT_TRUE(store->Append(7, 1000, Record(0x33), error)) << error;

    const SqliteProbe probe(path);
    EXPECT_EQ(probe.Text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(probe.Text("SELECT count(*) FROM device_history"), "3");
    // The inner SELECT sorts by id, so the rows are joined in insertion order: 7:2000:243:11 is
    // Record(0x11), 243 bytes long, stored for data id 7 at time 2000.
    EXPECT_EQ(probe.Text("SELECT group_concat(data_id || ':' || stored_at || ':' || "
                         "length(record) || ':' || hex(substr(record, 1, 1))) FROM "
                         "(SELECT * FROM device_history ORDER BY id)"),
              "7:2000:243:11,8:2001:243:22,7:1000:243:33");

    const auto seven = Newest(*store, 7);
    ASSERT_TRUE(seven.has_value());
    EXPECT_EQ(seven->record, Record(0x33));
    EXPECT_EQ(seven->storedAt, 1000);
    EXPECT_EQ(seven->dataId, 7u);
    EXPECT_FALSE(Newest(*store, 9).has_value());
  }
  // A restarted host finds what the last run stored.
  const auto reopened = OpenOrFail(path);
  ASSERT_NE(reopened, nullptr);
  const auto eight = Newest(*reopened, 8);
  ASSERT_TRUE(eight.has_value());
  EXPECT_EQ(eight->record, Record(0x22));
  EXPECT_EQ(Newest(*reopened, 7)->record, Record(0x33));
}

TEST(HistoryStore, RefusesAnUnusableDatabaseWithOneLineNamingTheFile) {
  ScratchDir dir;
  std::ofstream(dir.File("text.db")) << "site notes, not a database\n";
  std::filesystem::create_directory(dir.File("folder.db"));
  SqliteProbe(dir.File("foreign.db")).Text("CREATE TABLE readings (at INTEGER, value REAL)");
  SqliteProbe(dir.File("narrow.db"))
      .Text("CREATE TABLE device_history (id INTEGER PRIMARY KEY, data_id INTEGER NOT NULL)");
  // All four column names match and only the type of stored_at differs, so the check has to
  // compare types as well as names.
  SqliteProbe(dir.File("retyped.db"))
      .Text(
          "CREATE TABLE device_history (id INTEGER PRIMARY KEY, data_id INTEGER NOT NULL, "
          "stored_at TEXT NOT NULL, record BLOB NOT NULL)");

  struct Case {
    std::string path;
    std::string says;
  };
  const Case cases[] = {
      {dir.File("text.db"), "file is not a database"},
      {dir.File("folder.db"), "unable to open database file"},
      {dir.File("missing/history.db"), "unable to open database file (No such file or directory)"},
      {dir.File("foreign.db"), "not a history database: no table device_history"},
      {dir.File("narrow.db"), "table device_history has other columns"},
      {dir.File("retyped.db"), "table device_history has other columns"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(HistoryStore::Open(c.path, error), nullptr) << c.path;
    EXPECT_EQ(error.find("history database " + c.path + ": "), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // A refused database is left as it was: no table added, no WAL switch.
  const SqliteProbe foreign(dir.File("foreign.db"));
  EXPECT_EQ(foreign.Text("SELECT count(*) FROM sqlite_master"), "1");
  // WAL mode is kept in the database file itself, so a switch made before the refusal would still
  // show here.
  EXPECT_EQ(foreign.Text("PRAGMA journal_mode"), "delete");
  EXPECT_EQ(std::ifstream(dir.File("text.db")).get(), 's');
}

// The table is dropped under the open store and then put back; the same store object has to work
// again without being reopened.
TEST(HistoryStore, AFailedInsertIsReportedAndLaterInsertsWorkAgain) {
  ScratchDir dir;
  const std::string path = dir.File("history.db");
  const auto store = OpenOrFail(path);
  ASSERT_NE(store, nullptr);
  const SqliteProbe other(path);
  EXPECT_EQ(other.Text("DROP TABLE device_history"), "");

  std::string error;
  EXPECT_FALSE(store->Append(1, 10, Record(1), error));
  EXPECT_NE(error.find("history database " + path + ": no such table: device_history"),
            std::string::npos)
      << error;

  EXPECT_EQ(other.Text("CREATE TABLE device_history (id INTEGER PRIMARY KEY, data_id INTEGER "
                       "NOT NULL, stored_at INTEGER NOT NULL, record BLOB NOT NULL)"),
            "");
  error.clear();
  EXPECT_TRUE(store->Append(1, 11, Record(2), error)) << error;
  // The single row is the append at time 11; the record that failed at time 10 is not held back
  // and stored later.
  EXPECT_EQ(other.Text("SELECT count(*) FROM device_history"), "1");
}

}  // namespace

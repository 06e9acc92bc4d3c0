// Numbers kept beside the history and the trend read from them.
#include "history_values.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>

#include "downsample.hpp"

namespace {

using console::HistoryQuery;
using console::HistoryValues;

TEST(ConsoleDownsample, BucketsKeepMeanLeastAndGreatest) {
  // Both ends are inclusive: 100 to 129 in steps of 10 makes buckets at 100, 110 and 120. The
  // samples at 99 and 130 fall just outside, and their value of 1000 would show at once in a mean
  // or maximum.
  console::Downsampler folded(100, 129, 10);
  for (const auto& [t, v] : std::vector<std::pair<std::int64_t, double>>{{99, 1000},
                                                                         {100, 1},
                                                                         {105, 3},
                                                                         {109, 2},
                                                                         {125, 7},
                                                                         {129, std::nan("")},
                                                                         {126, INFINITY},
                                                                         {130, 1000}}) {
    folded.Add(t, v);
  }
  const auto points = folded.Points();
  ASSERT_EQ(points.size(), 2u);  // the empty middle bucket gives no point
  EXPECT_EQ(points[0].t, 100);
  EXPECT_DOUBLE_EQ(points[0].mean, 2);
  EXPECT_DOUBLE_EQ(points[0].min, 1);
  EXPECT_DOUBLE_EQ(points[0].max, 3);
  EXPECT_EQ(points[0].count, 3);
  // A point carries the start of its bucket, 120, not the time of its sample, 125. NaN and
  // infinity are skipped, so the count stays 1.
  EXPECT_EQ(points[1].t, 120);
  EXPECT_EQ(points[1].count, 1);
  // Integer division gives 604799 / 605 = 999, plus one for the bucket that holds the start. A
  // range that ends before it begins has no buckets.
  EXPECT_EQ(console::BucketCount(0, 604799, 605), 1000);
  EXPECT_EQ(console::BucketCount(10, 9, 1), 0);
}

// Members come back sorted by name, not in text order, so "k" is first although it is written
// last. Nested objects are not searched. Text that isn't a JSON object, or is cut short, gives an
// empty list.
TEST(ConsoleHistoryValues, NumericMembersLeaveTextsObjectsAndNullsOut) {
  const auto members = console::NumericMembers(
      R"({"室外温度":-0.1,"运行模式":"自动","AlertArray":{"x":true},"n":null,"k":30})");
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].first, "k");
  EXPECT_EQ(members[1].first, "室外温度");
  EXPECT_DOUBLE_EQ(members[1].second, -0.1);
  EXPECT_TRUE(console::NumericMembers("null").empty());
  EXPECT_TRUE(console::NumericMembers("{").empty());
}

class HistoryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name in the path keeps the fixtures from sharing a database.
    path = ::testing::TempDir() + "/console-history-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
    // Clears what an interrupted run may have left; old rows would upset the counts.
    std::remove(path.c_str());
  }
  void TearDown() override {
    // SQLite keeps -wal and -shm files beside a database in write-ahead mode, so they are removed
    // with it.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  }
  std::string path;
};

// Board 1 gets T = 20 to 29 at 1000 to 1045, then T = 30 to 39 together with A at 1050 to 1095.
// The query cuts this into buckets at 1000 and 1050, so the layout changes exactly where the
// second bucket begins.
TEST_F(HistoryFile, StoredRoundsComeBackAcrossALayoutChangeAndPerBoard) {
  std::string error;
  auto values = HistoryValues::Open(path, error);
  ASSERT_NE(values, nullptr) << error;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(values->Store(1, 1000 + 5 * i, "{\"T\":" + std::to_string(20 + i) + "}", error));
  }
  // A member added to the view starts a second layout; T keeps its series.
  for (int i = 10; i < 20; ++i) {
    ASSERT_TRUE(
        values->Store(1, 1000 + 5 * i, "{\"A\":1,\"T\":" + std::to_string(20 + i) + "}", error));
  }
  // Same time and label as board 1's first round: if boards were mixed, -5 would become the least
  // value in its first bucket.
  ASSERT_TRUE(values->Store(2, 1000, "{\"T\":-5}", error));
  ASSERT_TRUE(values->Store(1, 1100, "{\"text\":\"only\"}", error));  // nothing numeric

  HistoryQuery query;
  query.dataId = 1;
  query.from = 1000;
  query.to = 1099;
  query.step = 50;
  query.labels = {"T", "A"};
  const console::HistoryAnswer answer = HistoryValues::Query(path, query);
  ASSERT_TRUE(answer.ok) << answer.error;
  // Counts rounds, not values: T and A together have 30 values in these 20 rounds.
  EXPECT_EQ(answer.records, 20);
  ASSERT_EQ(answer.series.size(), 2u);
  const auto& t = answer.series[0].points;
  ASSERT_EQ(t.size(), 2u);
  EXPECT_DOUBLE_EQ(t[0].mean, 24.5);  // rounds 0 to 9
  EXPECT_DOUBLE_EQ(t[0].min, 20);
  EXPECT_DOUBLE_EQ(t[1].max, 39);
  const auto& a = answer.series[1].points;
  ASSERT_EQ(a.size(), 1u);  // A exists only in the second layout
  EXPECT_EQ(a[0].t, 1050);
  EXPECT_EQ(a[0].count, 10);

  query.dataId = 2;
  const console::HistoryAnswer other = HistoryValues::Query(path, query);
  ASSERT_EQ(other.series[0].points.size(), 1u);
  EXPECT_DOUBLE_EQ(other.series[0].points[0].mean, -5);

  // One layout row per distinct set of labels, not per round.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM history_value_layouts", -1, &count, nullptr);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  // The layouts are {T} and {A, T}. Board 2 reuses the first, and the round with only text adds
  // none.
  EXPECT_EQ(sqlite3_column_int(count, 0), 2);
  // Finalised before closing, because sqlite3_close refuses while a statement is still open.
  sqlite3_finalize(count);
  sqlite3_close(db);
}

// A database that has only the device_history table is a valid, empty source: each label asked for
// still gets its series, without points. A path with no file must fail with a message instead of
// passing for an empty history.
TEST_F(HistoryFile, DatabaseWithoutNumbersGivesEmptySeriesAndAMissingOneAnError) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE device_history (id INTEGER PRIMARY KEY)", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  HistoryQuery query;
  query.from = 0;
  query.to = 10;
  query.labels = {"T"};
  const console::HistoryAnswer answer = HistoryValues::Query(path, query);
  EXPECT_TRUE(answer.ok);
  ASSERT_EQ(answer.series.size(), 1u);
  EXPECT_TRUE(answer.series[0].points.empty());

  const console::HistoryAnswer missing = HistoryValues::Query(path + ".none", query);
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(missing.error.empty());
}

}  // namespace

// The history read back as a person reads it: records exported as CSV or
// JSON lines, decoded by the plug-in, dated by their own stamps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "support/history_db.hpp"
#include "support/json_lines.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

constexpr int kExitBadOptions = 2;
constexpr int kExitHistoryUnusable = 7;
// Counts bytes of the record, not characters of its hex text: HexByte doubles it, so the stamp's
// first byte is read at character 472.
constexpr std::size_t kStampOffset = 236;

// Cuts at each comma and knows nothing of CSV quoting, so it suits only rows whose fields hold no
// commas. Empty fields are kept: "a,,b" gives three fields and an empty line gives one.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t comma = line.find(','); comma != std::string::npos;
       comma = line.find(',', start)) {
    fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  // The text after the last comma is a field as well, so a line has one field more than it has
  // commas. The comparison of row and header sizes relies on this.
  fields.push_back(line.substr(start));
  return fields;
}

// Two hex digits make one byte. A record too short for the offset makes substr or stoul throw,
// which fails the test instead of yielding a made-up zero.
unsigned HexByte(const std::string& hex, std::size_t offset) {
  return static_cast<unsigned>(std::stoul(hex.substr(2 * offset, 2), nullptr, 16));
}

// The local time a stored record's stamp names, as ISO 8601 with its offset.
std::string StampTime(const std::string& recordHex) {
  std::tm fields{};
  // The year is stored low byte first: the bytes E8 07 give 232 + 256 * 7 = 2024, and tm_year
  // counts from 1900, so it becomes 124.
  fields.tm_year = static_cast<int>(HexByte(recordHex, kStampOffset) +
                                    256 * HexByte(recordHex, kStampOffset + 1)) -
                   1900;
  // The stamp counts months from 1, tm_mon from 0.
  fields.tm_mon = static_cast<int>(HexByte(recordHex, kStampOffset + 2)) - 1;
  fields.tm_mday = static_cast<int>(HexByte(recordHex, kStampOffset + 3));
  fields.tm_hour = static_cast<int>(HexByte(recordHex, kStampOffset + 4));
  fields.tm_min = static_cast<int>(HexByte(recordHex, kStampOffset + 5));
  fields.tm_sec = static_cast<int>(HexByte(recordHex, kStampOffset + 6));
  // A negative value leaves it to mktime to find out whether daylight saving time is in force at
  // that local time.
  fields.tm_isdst = -1;
  // Called for what it does to fields, not for its result: it settles the daylight saving flag, on
  // which the offset printed by %z depends.
  std::mktime(&fields);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &fields);
  std::string iso = text;
  // %z prints the offset without a colon, so +0800 becomes +08:00 by inserting one before the last
  // two characters.
  return iso.insert(iso.size() - 2, ":");
}

// Each test gets a fresh history, filled by real polling of a simulated board, and then exports
// from it. The registers served to the board are kept, so that expected values can be worked out
// from them.
class HistoryExport : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir.File("board.json"), ScenarioJson(registers));
    // The simulator is local to SetUp and gone before a test body runs, so the exports have only
    // the history file to work from.
    Simulator sim(dir, {"--tcp", "127.0.0.1:0", "--scenario", dir.File("board.json")});
    ASSERT_TRUE(sim.Ready());
    // Three rounds are stored under data id 1 and then one under data id 2. The row counts of 3, 1
    // and 4 in the tests depend on this, as does finding the records of id 1 first among the
    // stored rows.
    for (const auto& [dataId, rounds] : {std::pair{"1", "3"}, std::pair{"2", "1"}}) {
      const HarnessRun run =
          RunHarness(dir, {"--tcp", sim.Address(), "--history", history, "--data-id", dataId,
                           "--rounds", rounds, "--interval", "0"});
      ASSERT_EQ(run.exitCode, 0) << run.err;
    }
  }

  // The common options go in front and end with --export, so the first element of args must be the
  // format.
  HarnessRun Export(std::vector<std::string> args) {
    args.insert(args.begin(), {"--history", history, "--export"});
    return RunHarness(dir, args);
  }

  // at() throws for a register the pattern does not hold, where operator[] could not be used on a
  // const map.
  std::uint16_t Reg(int reg) const { return registers.at(reg); }
  // Reads the word as two's complement, so 0xFFF6 is -10 and not 65526.
  static double Signed(std::uint16_t word) { return static_cast<std::int16_t>(word); }

  // Members are initialised in the order they are declared, and history is built from dir, so dir
  // has to stay above it.
  ScratchDir dir;
  const std::map<int, std::uint16_t> registers = PatternedRegisters();
  const std::string history = dir.File("site.db");
};

TEST_F(HistoryExport, CsvHasAColumnPerLabelAndARowPerRecordDatedByItsOwnStamp) {
  const HarnessRun run = Export({"csv", "--data-id", "1"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  const std::vector<std::string> header = Split(lines[0]);
  EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 4),
            (std::vector<std::string>{"time", "data_id", "运行模式", "机型类型"}));
  // Every member but the reload's own time stamp, and no nested object.
  EXPECT_EQ(header.size(), 2u + 145u);
  std::map<std::string, std::size_t> column;
  for (std::size_t i = 0; i < header.size(); ++i) column[header[i]] = i;
  EXPECT_EQ(column.count("更新时间"), 0u);

  const std::vector<StoredRow> stored = StoredRows(history);
  ASSERT_EQ(stored.size(), 4u);
  for (std::size_t r = 1; r < lines.size(); ++r) {
    SCOPED_TRACE(lines[r]);
    const std::vector<std::string> row = Split(lines[r]);
    ASSERT_EQ(row.size(), header.size());
    EXPECT_EQ(row[0], StampTime(stored[r - 1].recordHex));
    EXPECT_EQ(row[1], "1");
    const auto value = [&](const char* label) {
      return std::strtod(row[column.at(label)].c_str(), nullptr);
    };
    EXPECT_EQ(value("室外温度"), Signed(Reg(19)) / 10.0);
    // Both sides are narrowed to float because most tenths have no exact binary form: the double
    // parsed from the text would differ from a quotient computed in float.
    EXPECT_EQ(static_cast<float>(value("室外湿度")), static_cast<float>(Reg(20)) / 10.0F);
    EXPECT_EQ(value("新风设备配置台数"), Reg(25));
    EXPECT_EQ(value("机房微压差"), Signed(Reg(40)));
    EXPECT_EQ(value("空调联动温度"), Signed(Reg(96)) / 10.0);
    // The value spans two registers, high word first, and only the high word carries the sign.
    // With 0xFFFF and 0xFF9C the sum is -65536 + 65436 = -100, which gives -1.0.
    EXPECT_EQ(value("电表1有功功率"), (Signed(Reg(4100)) * 65536 + Reg(4101)) / 100.0);
    EXPECT_EQ(value("新风设备5累计完成除尘次数"), Reg(1284));
  }
  EXPECT_NE(run.err.find("export: 3 records written, 0 not decoded"), std::string::npos) << run.err;
}

TEST_F(HistoryExport, JsonLinesTakeTheChosenLabelsOfOneBoard) {
  const HarnessRun run = Export({"jsonl", "--data-id", "2", "--labels", "室外温度,运行模式"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<Json::Value> lines = ParseJsonLines(run.out);
  ASSERT_EQ(lines.size(), 1u) << run.out;
  EXPECT_TRUE(IsLocalIsoTime(lines[0]["time"].asString())) << run.out;
  EXPECT_EQ(lines[0]["data_id"].asInt(), 2);
  // getMemberNames lists the keys in sorted order, so this checks which labels are present but not
  // the order in which they were written.
  EXPECT_EQ(lines[0]["view"].getMemberNames(), (std::vector<std::string>{"室外温度", "运行模式"}));
  EXPECT_EQ(lines[0]["view"]["室外温度"].asDouble(), Signed(Reg(19)) / 10.0);

  // Without --data-id every board is exported.
  EXPECT_EQ(Lines(Export({"jsonl"}).out).size(), 4u);
}

TEST_F(HistoryExport, ARangeOfTimesSelectsRecordsByTheirStamps) {
  const std::time_t now = std::time(nullptr);
  char today[16];
  std::strftime(today, sizeof today, "%Y-%m-%d", std::localtime(&now));
  struct Case {
    std::vector<std::string> range;
    std::size_t rows;
  };
  // Today as both ends must still find all three records, so a bare date given to --to has to
  // reach beyond the start of that day. The last case gives its own UTC offset instead of relying
  // on local time.
  const std::vector<Case> cases = {
      {{"--from", today, "--to", today}, 3},
      {{"--from", "2999-01-01"}, 0},
      {{"--to", "2000-01-01T00:00"}, 0},
      {{"--from", "2000-01-01T00:00:00+08:00"}, 3},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"csv", "--data-id", "1"};
    args.insert(args.end(), c.range.begin(), c.range.end());
    const HarnessRun run = Export(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The extra line is the header: a range that matches nothing still succeeds and prints the
    // header alone.
    EXPECT_EQ(Lines(run.out).size(), 1 + c.rows) << c.range[1];
  }
}

// Calls RunHarness directly, since Export would always put the fixture's own history first and one
// case needs a file that does not exist.
TEST_F(HistoryExport, RefusesWhatItCannotExport) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"--history", "missing.db", "--export", "csv"}, kExitHistoryUnusable, "missing.db"},
      {{"--history", history, "--export", "csv", "--labels", "室外温度x"},
       kExitBadOptions,
       "'室外温度x' is not a member of the data view"},
      {{"--history", history, "--export", "csv", "--from", "yesterday"},
       kExitBadOptions,
       "--from 'yesterday' is not a local date or time"},
      {{"--history", history, "--export", "xml"}, kExitBadOptions, "--export"},
  };
  for (const Case& c : cases) {
    const HarnessRun run = RunHarness(dir, c.args);
    EXPECT_EQ(run.exitCode, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // The reason goes to standard error only, so whoever reads the export gets no partial output
    // from a refused one.
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace e2e

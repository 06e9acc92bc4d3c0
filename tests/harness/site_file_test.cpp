// Site files: what a good one gives, and the one line a bad one gets, naming
// the file, the place in it and the line and board concerned.
#include <gtest/gtest.h>

#include <fstream>

#include "scratch_dir.hpp"
#include "site_config.hpp"

namespace {

// The stream closes at the end of its statement, so the text is on disk when the path is returned.
// A second call with the same dir overwrites the first file.
std::string Write(const ScratchDir& dir, const std::string& text) {
  const std::string path = dir.File("site.yaml");
  std::ofstream(path) << text;
  return path;
}

// Relative paths are taken from the directory of the site file, not the working directory, and
// absolute ones are kept. Keys left out get defaults: here an interval of 5 seconds, a timeout of
// 1000 ms and unit 1.
TEST(SiteFile, ReadsLinesAndBoardsWithDefaultsAndPathsBesideTheFile) {
  ScratchDir dir;
  const std::string path = Write(dir, R"(history: site.db
lines:
  - name: room-a
    rtu: /dev/ttyUSB0
    baud: 19200
    parity: even
    rs485: true
    pause: 5
    timeout_ms: 300
    boards:
      - {unit: 1, data_id: 101, settings: mode1.json, interval: 2.5}
      - {unit: 2, data_id: 102}
  - name: gateway
    tcp: 10.0.0.7:502
    boards:
      - {data_id: 201, settings: /etc/ventaro/mode5.json}
)");
  SiteConfig site;
  std::string error;
  ASSERT_TRUE(ReadSiteFile(path, site, error)) << error;
  EXPECT_TRUE(site.fromSiteFile);
  EXPECT_EQ(site.historyPath, dir.File("site.db"));
  ASSERT_EQ(site.lines.size(), 2u);
  const LineConfig& a = site.lines[0];
  EXPECT_EQ(a.name, "room-a");
  EXPECT_EQ(a.settings.kind, vhost::LineSettings::Kind::Rtu);
  EXPECT_EQ(a.settings.device, "/dev/ttyUSB0");
  EXPECT_EQ(a.settings.baud, 19200);
  // The word in the file is turned into a single letter: even gives 'E'.
  EXPECT_EQ(a.settings.parity, 'E');
  EXPECT_TRUE(a.settings.rs485);
  EXPECT_EQ(a.settings.pauseMs, 5);
  EXPECT_EQ(a.settings.timeoutMs, 300);
  ASSERT_EQ(a.boards.size(), 2u);
  EXPECT_EQ(a.boards[0].settingsPath, dir.File("mode1.json"));
  EXPECT_EQ(a.boards[0].intervalSeconds, 2.5);
  EXPECT_EQ(a.boards[1].unit, 2);
  // With no settings key the path stays empty; it is not joined to the directory, which would name
  // the directory itself.
  EXPECT_EQ(a.boards[1].settingsPath, "");
  EXPECT_EQ(a.boards[1].intervalSeconds, 5);
  const LineConfig& g = site.lines[1];
  EXPECT_EQ(g.settings.kind, vhost::LineSettings::Kind::Tcp);
  EXPECT_EQ(g.settings.host, "10.0.0.7");
  // The address is split at the colon, and the port stays text.
  EXPECT_EQ(g.settings.port, "502");
  EXPECT_EQ(g.settings.timeoutMs, 1000);
  EXPECT_EQ(g.boards[0].unit, 1);
  EXPECT_EQ(g.boards[0].settingsPath, "/etc/ventaro/mode5.json");
}

TEST(SiteFile, ABadFileGetsOneLineNamingWhereAndWhat) {
  const std::string good = "  - name: a\n    tcp: 127.0.0.1:1502\n    boards:\n";
  struct Case {
    std::string text;
    std::string message;  // after "PATH:"
  };
  const Case cases[] = {
      {"lines:\n" + good + "      - {unit: 1, data_id: 101, intervl: 5}\n",
       "5: line a, board 1 (data id 101), unknown key 'intervl' (known: unit, data_id, settings, "
       "interval)"},
      {"lines:\n" + good + "      - {unit: 1, data_id: 101}\n      - {unit: 2, data_id: 101}\n",
       "6: line a, board 2, data id 101 is used by a board of line a already"},
      {"lines:\n" + good + "      - {unit: 3, data_id: 101}\n      - {unit: 3, data_id: 102}\n",
       "6: line a, board 2 (data id 102), unit 3 is used by board 1 of the line already"},
      {"lines:\n" + good +
           "      - {data_id: 101}\n  - name: b\n    tcp: 127.0.0.1:1502\n"
           "    boards:\n      - {data_id: 102}\n",
       "6: line b, tcp 127.0.0.1:1502 is used by line a already"},
      {"lines:\n  - name: a\n    rtu: /dev/ttyS0\n    boards:\n      - {data_id: 1}\n"
       "  - name: b\n    rtu: /dev/ttyS0\n    boards:\n      - {data_id: 2}\n",
       "6: line b, rtu /dev/ttyS0 is used by line a already"},
      {"lines:\n" + good + "      - {unit: 1}\n", "5: line a, board 1, 'data_id' is missing"},
      {"lines:\n" + good + "      - {unit: x, data_id: 5}\n",
       "5: line a, board 1 (data id 5), 'unit': 'x' is not a valid value"},
      {"lines:\n  - name: a\n    rtu: /dev/ttyS0\n    boards:\n      - {unit: 0, data_id: 5}\n",
       "5: line a, board 1 (data id 5), 'unit': 0 is not in 1..247"},
      {"lines:\n  - name: a\n    tcp: 127.0.0.1:1502\n    baud: 9600\n    boards: []\n",
       "4: line a, 'baud' is for rtu lines only"},
      {"lines:\n  - name: a\n    boards:\n      - {data_id: 5}\n",
       "2: line a, give exactly one of 'rtu' and 'tcp'"},
      {"histroy: x.db\nlines: []\n", "1: unknown key 'histroy' (known: history, lines)"},
      {"lines: []\n", "1: 'lines' lists no line"},
  };
  for (const Case& c : cases) {
    // A new directory for each row; its path is part of the expected message, which is compared
    // whole.
    ScratchDir dir;
    const std::string path = Write(dir, c.text);
    SiteConfig site;
    std::string error;
    EXPECT_FALSE(ReadSiteFile(path, site, error)) << c.text;
    EXPECT_EQ(error, path + ":" + c.message) << c.text;
  }
}

TEST(SiteFile, AFileThatIsNotYamlOrNotThereIsNamed) {
  ScratchDir dir;
  SiteConfig site;
  std::string error;
  EXPECT_FALSE(ReadSiteFile(dir.File("none.yaml"), site, error));
  EXPECT_EQ(error, dir.File("none.yaml") + ": cannot read the site file");
  const std::string path = Write(dir, "lines: [\n");
  EXPECT_FALSE(ReadSiteFile(path, site, error));
  // rfind from position 0 can match only at the start. The rest is not compared, as it comes from
  // the failed parse.
  EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace

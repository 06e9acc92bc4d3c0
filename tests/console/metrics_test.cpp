// The Prometheus text: one sample per numeric member and alarm, counters per
// board, label values escaped.
#include "metrics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "fake_backend.hpp"

namespace {

// Renders a sample board as Prometheus text and looks for whole lines in it, then matches the
// remaining lines against a pattern for the sample syntax. The view text mixes numbers, a text, a
// null and a name holding a quote and a backslash, so that filtering and escaping are both
// exercised. The second test checks the number and label formatting alone, without a board.
TEST(ConsoleMetrics, SamplesOfOneBoard) {
  console::BoardSnapshot board = SampleBoard();
  board.viewText = "{\"室外温度\":25.3,\"运行模式\":\"自动\",\"a\\\"b\\\\c\":-0.1,\"n\":null}";
  const std::string text = console::RenderMetrics({board});
  for (const char* line : {
           "ventaro_value{data_id=\"7\",label=\"室外温度\"} 25.3",
           "ventaro_value{data_id=\"7\",label=\"a\\\"b\\\\c\"} -0.1",
           "ventaro_alarm_active{data_id=\"7\",id=\"A1\",label=\"外部急停\",level=\"2\"} 1",
           "ventaro_alarm_active{data_id=\"7\",id=\"T1\",label=\"室外温度\",level=\"1\"} 0",
           "ventaro_board_online{data_id=\"7\"} 1",
           "ventaro_rounds_total{data_id=\"7\",outcome=\"completed\"} 12",
           "ventaro_rounds_total{data_id=\"7\",outcome=\"failed\"} 2",
           "ventaro_round_errors_total{data_id=\"7\",kind=\"timeout\"} 2",
           "ventaro_round_duration_seconds{data_id=\"7\"} 0.25",
           "ventaro_line_utilisation_ratio{data_id=\"7\",line=\"tcp 127.0.0.1:1502\"} 0.05",
           "ventaro_last_round_timestamp_seconds{data_id=\"7\"} 1765000000",
       }) {
    // The added line break pins the end of the value: an expected 12 is not satisfied by 120.
    EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line;
  }
  EXPECT_EQ(text.find("运行模式"), std::string::npos);  // texts are no gauges
  EXPECT_EQ(text.find("label=\"n\""), std::string::npos);

  // Every line is a comment or NAME{LABELS} VALUE.
  const std::regex sample(R"(^[a-z_]+\{([a-z_]+="([^"\\]|\\.)*",?)+\} [-+0-9.eE]+$)");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("# ", 0) == 0) continue;
    EXPECT_TRUE(std::regex_match(line, sample)) << line;
  }
}

TEST(ConsoleMetrics, NumbersReadBackExactly) {
  EXPECT_EQ(console::MetricNumber(25.3), "25.3");
  // This is the float 65.3 widened to double; its digits must survive unrounded.
  EXPECT_EQ(console::MetricNumber(65.30000305175781), "65.30000305175781");
  EXPECT_EQ(console::MetricNumber(-21474836.48), "-21474836.48");
  // The binary sum differs from 0.3, and fewer digits would read back as another double.
  EXPECT_EQ(console::MetricNumber(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(console::MetricNumber(1.0 / 0.0), "+Inf");
  EXPECT_EQ(console::MetricNumber(std::nan("")), "NaN");
  // A raw line break would split the sample in two.
  EXPECT_EQ(console::MetricLabelValue("a\nb"), "a\\nb");
}

}  // namespace

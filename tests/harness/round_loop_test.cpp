/*
 * Drives a RoundLoop over a scripted board, with a stop source that returns at once, so rounds run
 * back to back and their number, length and failures can be checked exactly. The fixture's two
 * callbacks copy the reports, and the numbers of the completed rounds, into vectors that the tests
 * read once Run has returned. The last test needs no loop: it feeds hand-made reports to
 * RoundSummary and compares the whole text.
 */
#include "round_loop.hpp"

#include <gtest/gtest.h>

#include "plugin/ventaro.hpp"
#include "round_summary.hpp"
#include "vhost/scripted_transport.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Kind = vhost::ExchangeResult::Kind;

// Never waits; stops when asked so many times, and notes each deadline.
class CountingStop : public StopSource {
 public:
  // The count is raised before it is compared, so the first check is number 1 and the default of
  // -1 matches none: such a run ends by its round limit.
  explicit CountingStop(int raiseAt = -1) : raiseAt_(raiseAt) {}
  bool Raised() override { return ++checks_ == raiseAt_; }
  bool WaitUntil(Clock::time_point deadline) override {
    deadlines.push_back(deadline);
    // A wait counts as a check too, so raiseAt_ numbers the calls of Raised() and WaitUntil()
    // together.
    return Raised();
  }
  std::vector<Clock::time_point> deadlines;

 private:
  int raiseAt_;
  int checks_ = 0;
};

class RoundLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop.AfterEachRound([this](const RoundReport& r) { reports.push_back(r); });
    loop.AfterCompletedRound([this](const RoundReport& r) { completed.push_back(r.number); });
    ::testing::internal::CaptureStdout();
  }
  void TearDown() override { ::testing::internal::GetCapturedStdout(); }

  ventaro device;
  vhost::ScriptedTransport board;
  // Built from device and board, so it must stay declared after them: members are constructed in
  // declaration order.
  RoundLoop loop{device, board};
  std::vector<RoundReport> reports;
  std::vector<int> completed;
};

TEST_F(RoundLoopTest, AFailedRequestEndsItsRoundAtOnceAndTheNextRoundRuns) {
  // Requests are numbered from 0 across rounds. Round 1 makes requests 0 to 18, so 19 + 4 = 23 is
  // the fifth of round 2, which then reports 5 requests.
  board.FailAt(19 + 4, vhost::ExchangeResult::Failure(Kind::Timeout, "no answer"));
  CountingStop stop;
  EXPECT_EQ(loop.Run({3, std::chrono::duration<double>(0)}, stop), 3);

  ASSERT_EQ(reports.size(), 3u);
  EXPECT_TRUE(reports[0].completed);
  EXPECT_EQ(reports[0].requests, 19);
  EXPECT_FALSE(reports[1].completed);
  EXPECT_EQ(reports[1].requests, 5);
  EXPECT_EQ(reports[1].failure.kind, Kind::Timeout);
  EXPECT_EQ(reports[1].reason, "timeout: no answer");
  EXPECT_TRUE(reports[2].completed);
  EXPECT_EQ(board.requests.size(), 19u + 5u + 19u);
  EXPECT_EQ(completed, (std::vector<int>{1, 3}));
  EXPECT_EQ(StatusLine(reports[1]).find("ventaro-host: round 2: "), 0u);
  EXPECT_NE(StatusLine(reports[1]).find(", failed (timeout: no answer)"), std::string::npos);
}

TEST_F(RoundLoopTest, AStopEndsAnEndlessRunBetweenRounds) {
  // A round limit of 0 means no limit, so the stop has to end this run; its third check comes true
  // after two rounds.
  CountingStop stop(3);
  EXPECT_EQ(loop.Run({0, std::chrono::duration<double>(0)}, stop), 2);
  EXPECT_EQ(completed, (std::vector<int>{1, 2}));
}

TEST_F(RoundLoopTest, RoundStartsAreOneIntervalApart) {
  CountingStop stop;
  loop.Run({3, std::chrono::duration<double>(60)}, stop);
  // Three rounds have two waits between them. Comparing the deadlines asked for, not measured
  // times, makes the interval exact and the test instant.
  ASSERT_EQ(stop.deadlines.size(), 2u);
  EXPECT_EQ(stop.deadlines[1] - stop.deadlines[0], std::chrono::seconds(60));
}

TEST(RoundSummary, CountsRoundsTimesAndErrorsByKind) {
  RoundSummary summary;
  auto add = [&summary](bool completed, double seconds, vhost::ExchangeResult failure) {
    RoundReport r;
    r.completed = completed;
    r.duration = std::chrono::duration<double>(seconds);
    r.failure = failure;
    summary.Add(r);
  };
  add(true, 0.040, {});
  add(false, 0.300, vhost::ExchangeResult::Failure(Kind::Timeout, "t"));
  add(false, 0.010, vhost::ExchangeResult::Failure(Kind::Exception, "e", 2));
  add(false, 0.020, vhost::ExchangeResult::Failure(Kind::Exception, "e", 2));
  add(false, 0.030, vhost::ExchangeResult::Failure(Kind::Exception, "e", 11));
  add(true, 0.050, {});
  // Failed rounds count in the times too. Sorted, the six are 0.010, 0.020, 0.030, 0.040, 0.050
  // and 0.300, so the median is the mean of the middle two, 0.035. Exceptions are split by code,
  // lowest code first.
  EXPECT_EQ(summary.Text(),
            "ventaro-host: rounds: 2 completed, 4 failed\n"
            "ventaro-host: round time: min 0.010 s, median 0.035 s, max 0.300 s\n"
            "ventaro-host: errors: timeout 1, crc 0, exception 3 (code 2: 2, code 11: 1), "
            "connection 0, other 0\n");
  EXPECT_EQ(RoundSummary().Text(),
            "ventaro-host: rounds: 0 completed, 0 failed\n"
            "ventaro-host: round time: no rounds\n"
            "ventaro-host: errors: timeout 0, crc 0, exception 0, connection 0, other 0\n");
}

}  // namespace

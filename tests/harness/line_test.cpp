// The line thread: boards of a line take turns on it, each exchange goes to
// its board's unit, commands run between exchanges, and a line that cannot
// be opened is told once and retried at the board's interval.
#include "line.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "plugin/ventaro.hpp"
#include "register_write.hpp"
#include "round_summary.hpp"
#include "vhost/device_hooks.hpp"
#include "vhost/host_call.hpp"
#include "vhost/scripted_transport.hpp"

namespace {

using Kind = vhost::ExchangeResult::Kind;
using vhost::ModbusRequest;

// A completed round sends this many requests, so with one board and full rounds, round n counted
// from 0 starts at request index n * 19. The steering indexes below are built on that.
constexpr int kRequestsPerRound = 19;

// A board image that can act on a chosen request before answering it, as
// something else in the host would at that moment; it may also be absent.
class SteeredTransport : public vhost::ScriptedTransport {
 public:
  // The number of requests recorded so far is the zero-based index of the one about to run. Its
  // hook in before runs first, on the caller's thread, so whatever it enqueues is already waiting
  // when the exchange ends.
  vhost::ExchangeResult Execute(const ModbusRequest& request, std::uint16_t* regs) override {
    const auto index = static_cast<int>(requests.size());
    if (const auto it = before.find(index); it != before.end()) it->second();
    // An absent line fails the first request of a round, as the master
    // cannot open it.
    if (absentRounds > 0) {
      // Each refused call uses up one count. As a failed request ends its round, a count of 2
      // fails two whole rounds, and the scripted transport never sees those requests.
      --absentRounds;
      openError = "no such gateway";
      return vhost::ExchangeResult::Failure(Kind::Connection, "line not open: " + openError);
    }
    // An exchange that gets through empties the text again, so OpenError stops reporting the line
    // as unopened.
    openError.clear();
    return vhost::ScriptedTransport::Execute(request, regs);
  }
  std::string OpenError() const override { return openError; }

  std::map<int, std::function<void()>> before;
  int absentRounds = 0;
  std::string openError;
};

class LineTest : public ::testing::Test {
 protected:
  // buffer_ and size_ must stay declared before messagesFile_: members are initialised in
  // declaration order, and open_memstream keeps both addresses and writes to them later.
  LineTest() : messagesFile_(open_memstream(&buffer_, &size_)), messages_(messagesFile_) {}
  ~LineTest() override {
    // The stream may still write to the buffer while it closes, so the memory is freed only
    // afterwards. Freeing it is the caller's duty with open_memstream.
    std::fclose(messagesFile_);
    std::free(buffer_);
  }
  void SetUp() override { ::testing::internal::CaptureStdout(); }
  void TearDown() override { ::testing::internal::GetCapturedStdout(); }

  // Board i gets data id 101 + i and unit i + 1, so the second board is 102 on unit 2. calls_ has
  // three entries, which limits boards to 3.
  Line& MakeLine(int boards, double interval = 0) {
    auto transport = std::make_unique<SteeredTransport>();
    // The line takes ownership of the transport below; this plain pointer keeps it reachable for
    // steering and stays valid as long as line_ holds the line.
    board_ = transport.get();
    line_ = std::make_unique<Line>("room-a", "tcp 127.0.0.1:1502", std::move(transport), messages_);
    for (int i = 0; i < boards; ++i) {
      BoardConfig config;
      config.dataId = static_cast<std::uint32_t>(101 + i);
      config.unit = i + 1;
      config.intervalSeconds = interval;
      auto device = std::make_unique<ventaro>();
      // The observer is attached while the device is still at hand, before the board takes it
      // over.
      vhost::SetHostObserver(*device, &calls_[i]);
      Board& board = line_->Add(std::make_unique<Board>(config, "room-a", std::move(device)));
      board.AfterEachRound(
          [this](Board& b, const RoundReport& r) { reports_[b.Config().dataId].push_back(r); });
    }
    return *line_;
  }

  // Runs the line to its end.
  void RunToEnd(int rounds) {
    std::promise<void> finished;
    line_->Start(rounds, std::chrono::steady_clock::now(), [&finished] { finished.set_value(); });
    finished.get_future().wait();
    line_->Join();
  }

  std::string Messages() {
    // buffer_ and size_ are only brought up to date by a flush or a close.
    std::fflush(messagesFile_);
    return std::string(buffer_, size_);
  }

  Board& BoardAt(std::size_t i) { return *line_->Boards()[i]; }

  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* messagesFile_;
  LinePrinter messages_;
  SteeredTransport* board_ = nullptr;
  vhost::CallLog calls_[3];
  std::unique_ptr<Line> line_;
  std::map<std::uint32_t, std::vector<RoundReport>> reports_;
};

TEST_F(LineTest, BoardsOfALineTakeTurnsEachExchangeGoingToItsUnit) {
  MakeLine(2);
  RunToEnd(3);
  ASSERT_EQ(board_->requestUnits.size(), 6u * kRequestsPerRound);
  for (std::size_t round = 0; round < 6; ++round) {
    // Rounds 0, 2 and 4 belong to unit 1 and rounds 1, 3 and 5 to unit 2; within a round the unit
    // must not change.
    const int unit = static_cast<int>(round % 2) + 1;
    for (std::size_t i = 0; i < kRequestsPerRound; ++i) {
      ASSERT_EQ(board_->requestUnits[round * kRequestsPerRound + i], unit) << round << " " << i;
    }
  }
  for (std::uint32_t dataId : {101u, 102u}) {
    ASSERT_EQ(reports_[dataId].size(), 3u);
    for (const RoundReport& r : reports_[dataId]) EXPECT_TRUE(r.completed) << r.reason;
  }
  EXPECT_EQ(BoardAt(1).Snapshot().roundsCompleted, 3);
  EXPECT_EQ(calls_[0].Named("SaveDeviceHistory").size(), 3u);
}

TEST_F(LineTest, AFailedRequestEndsItsRoundAtOnceAndTheNextRoundRuns) {
  MakeLine(1);
  // Index 19 + 4 = 23 is the fifth request of the second round, so that round reports 5 requests,
  // the failed one included.
  board_->FailAt(kRequestsPerRound + 4, vhost::ExchangeResult::Failure(Kind::Timeout, "no answer"));
  RunToEnd(3);
  const std::vector<RoundReport>& r = reports_[101];
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(r[0].completed);
  EXPECT_FALSE(r[1].completed);
  EXPECT_EQ(r[1].requests, 5);
  EXPECT_EQ(r[1].failure.kind, Kind::Timeout);
  EXPECT_EQ(r[1].reason, "timeout: no answer");
  EXPECT_TRUE(r[2].completed);
  // 43 requests in all: the 14 left over from the failed round are neither sent nor made up for
  // later.
  EXPECT_EQ(board_->requests.size(), 19u + 5u + 19u);
  EXPECT_EQ(StatusLine(r[1], "room-a/101: ").find("ventaro-host: room-a/101: round 2: "), 0u);
  EXPECT_NE(StatusLine(r[1]).find(", failed (timeout: no answer)"), std::string::npos);
}

// A write replaces the round's tag on the board: the round ends where the
// write came, the write goes out next, and the following round starts
// afresh. A view request waits for a step between exchanges and the round
// goes on.
TEST_F(LineTest, AWriteAbandonsTheRoundUnderWayAViewRequestDoesNot) {
  MakeLine(1);
  Board& board = BoardAt(0);
  std::vector<int> viewRequestAt;
  WriteOutcome outcome;
  board_->before[3] = [&] {
    // The leading false marks a command that leaves the round alone. It is queued during request
    // index 3 and runs once that one is recorded, hence the count of 4 expected below.
    board.Enqueue({false, [&](Board&, vhost::ModbusTransport&) {
                     viewRequestAt.push_back(static_cast<int>(board_->requests.size()));
                   }});
  };
  board_->before[kRequestsPerRound + 6] = [&] {
    // The leading true makes the command end the round. It is queued at index 19 + 6, the seventh
    // request of round two; that exchange still finishes, so the round reports 7 requests.
    board.Enqueue({true, [&](Board& b, vhost::ModbusTransport& line) {
                     RegisterWrite write;
                     write.address = 96;
                     write.values = {265};
                     outcome = ExecuteRegisterWrite(b.Device(), line, write);
                   }});
  };
  RunToEnd(3);
  EXPECT_EQ(viewRequestAt, std::vector<int>{4});
  const std::vector<RoundReport>& r = reports_[101];
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(r[0].completed);
  EXPECT_TRUE(r[1].abandoned);
  EXPECT_EQ(r[1].requests, 7);
  EXPECT_TRUE(r[2].completed);
  // Indexes 19 to 25 are the abandoned round, 26 is the write, and 27 is the next round starting
  // again at address 0.
  const ModbusRequest& write = board_->requests[kRequestsPerRound + 7];
  EXPECT_EQ(write.kind, ModbusRequest::Kind::WriteSingle);
  EXPECT_EQ(write.address, 96);
  EXPECT_EQ(board_->requests[kRequestsPerRound + 8].address, 0);
  EXPECT_EQ(board_->registers[96], 265);
  EXPECT_TRUE(outcome.AcknowledgedAsExpected()) << outcome.problem;
  EXPECT_EQ(board.Snapshot().queuedCommands, 0u);
  // An abandoned round is counted among the failed ones and named again in the brackets.
  EXPECT_NE(board.Summary().Text().find("rounds: 2 completed, 1 failed (1 left for a command)"),
            std::string::npos);
}

TEST_F(LineTest, ALineThatCannotBeOpenedIsToldOnceAndRetriedAtTheInterval) {
  MakeLine(1);
  board_->absentRounds = 2;
  RunToEnd(3);
  const std::vector<RoundReport>& r = reports_[101];
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].failure.kind, Kind::Connection);
  EXPECT_EQ(r[0].reason, "connection: line not open: no such gateway");
  EXPECT_FALSE(r[1].completed);
  EXPECT_TRUE(r[2].completed);
  // The device's status is refreshed after each of the three rounds, the two failed ones included.
  EXPECT_EQ(calls_[0].Named("RefreshStatus").size(), 3u);
  EXPECT_EQ(Messages(),
            "ventaro-host: line room-a (tcp 127.0.0.1:1502) cannot be opened: no such gateway; "
            "retried at its boards' intervals\n"
            "ventaro-host: line room-a (tcp 127.0.0.1:1502) open\n");
}

TEST_F(LineTest, AStopEndsAnEndlessRunAfterTheRoundUnderWay) {
  MakeLine(2, 0.001);
  // This callback is added to the one from MakeLine and does not replace it, so reports_ keeps
  // filling for board 102.
  BoardAt(1).AfterEachRound([this](Board&, const RoundReport& r) {
    if (r.number == 2) line_->Stop();
  });
  RunToEnd(0);
  EXPECT_EQ(reports_[102].size(), 2u);
  // The boards run at their own intervals, so board 101 may or may not have fitted in a third
  // round before board 102 ended its second.
  EXPECT_GE(reports_[101].size(), 2u);
  EXPECT_LE(reports_[101].size(), 3u);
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
  // In order the times are 10, 20, 30, 40, 50 and 300 ms. With an even count the median is the
  // mean of the middle two, (30 + 40) / 2 = 35 ms, and failed rounds count too.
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

// The first two cases differ by one round on either side of the middle, which moves the median
// from 5 ms to 1 ms. Equal halves give (1 + 5) / 2 = 3 ms.
TEST(RoundSummary, TheMedianOfManyRoundsIsTheMiddleTimeToTheMillisecond) {
  struct Case {
    int fast;  // rounds of 1 ms
    int slow;  // rounds of 5 ms
    const char* line;
  };
  const Case cases[] = {
      {50'000, 50'001, "min 0.001 s, median 0.005 s, max 0.005 s"},
      {50'001, 50'000, "min 0.001 s, median 0.001 s, max 0.005 s"},
      {50'000, 50'000, "min 0.001 s, median 0.003 s, max 0.005 s"},
      {0, 3, "min 0.005 s, median 0.005 s, max 0.005 s"},
  };
  for (const Case& c : cases) {
    RoundSummary summary;
    RoundReport r;
    r.completed = true;
    for (int i = 0; i < c.fast + c.slow; ++i) {
      // The slow rounds are added first, so the times do not arrive in ascending order. 5.1 ms and
      // 0.9 ms have to come out as 0.005 s and 0.001 s.
      r.duration = std::chrono::duration<double>(i < c.slow ? 0.0051 : 0.0009);
      summary.Add(r);
    }
    EXPECT_NE(summary.Text().find(std::string("round time: ") + c.line), std::string::npos)
        << summary.Text();
  }
}

}  // namespace

// Serial-line timing on pseudo-terminals: the paced simulator takes the time
// a real line would, and the master keeps the silence between frames. Only
// lower bounds are checked; how much longer a loaded machine takes is not.
#include <gtest/gtest.h>
#include <modbus.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/tools.hpp"
#include "vhost/libmodbus_transport.hpp"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

struct SerialCase {
  int baud;
  const char* parityName;
  char parity;
  int characterBits;
};

constexpr SerialCase kPacedCases[] = {{9600, "none", 'N', 10}, {19200, "even", 'E', 11}};

std::chrono::nanoseconds Characters(const SerialCase& line, double count) {
  return std::chrono::nanoseconds(
      static_cast<std::int64_t>(count * line.characterBits * 1e9 / line.baud));
}

// Bytes as they come out of a descriptor, each with the moment it was read.
struct Arrival {
  std::uint8_t byte;
  Clock::time_point at;
};

std::vector<Arrival> ReadArrivals(int fd, std::size_t expected, std::chrono::milliseconds limit) {
  std::vector<Arrival> arrivals;
  const Clock::time_point giveUp = Clock::now() + limit;
  while (arrivals.size() < expected && Clock::now() < giveUp) {
    pollfd line{fd, POLLIN, 0};
    if (poll(&line, 1, 10) <= 0) continue;
    std::uint8_t bytes[256];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    const Clock::time_point at = Clock::now();
    for (ssize_t i = 0; i < n; ++i) arrivals.push_back({bytes[i], at});
  }
  return arrivals;
}

TEST(LineTiming, APacedBoardSendsEachCharacterWhenTheLineWould) {
  for (const SerialCase& line : kPacedCases) {
    SCOPED_TRACE(line.baud);
    ScratchDir dir;
    PtyPair pty(dir);
    ASSERT_TRUE(pty.Ready());
    Simulator sim(dir, {"--rtu", pty.BoardSide(), "--baud", std::to_string(line.baud), "--parity",
                        line.parityName, "--pace", "--set", "7=0x1234"});
    ASSERT_TRUE(sim.Ready()) << ReadFile(dir.File("sim.err"));
    modbus_t* master = modbus_new_rtu(pty.HostSide().c_str(), line.baud, line.parity, 8, 1);
    ASSERT_EQ(modbus_connect(master), 0);

    // Function 03, 40 registers from 0: a reply of 5 + 80 characters.
    constexpr int kRegisters = 40;
    constexpr std::size_t kReplyLength = 5 + 2 * kRegisters;
    const std::uint8_t request[] = {1, 3, 0, 0, 0, kRegisters};
    const Clock::time_point sent = Clock::now();
    ASSERT_EQ(modbus_send_raw_request(master, request, sizeof request), 8);
    const std::vector<Arrival> reply = ReadArrivals(modbus_get_socket(master), kReplyLength, 5s);
    modbus_close(master);
    modbus_free(master);

    ASSERT_EQ(reply.size(), kReplyLength);
    EXPECT_EQ(reply[0].byte, 1);
    EXPECT_EQ(reply[2].byte, 2 * kRegisters);
    EXPECT_EQ(reply[3 + 2 * 7].byte, 0x12);
    EXPECT_EQ(reply[3 + 2 * 7 + 1].byte, 0x34);
    // The request's 8 characters and 3.5 of silence, then one character
    // time per reply character: none comes before its time. The frame comes
    // spread out, not in one piece: what came after the first read took at
    // least half its time on the line. A busy machine may read late, so the
    // first read can hold more than one character, but not all of them.
    for (std::size_t i = 0; i < reply.size(); ++i) {
      EXPECT_GE(reply[i].at - sent, Characters(line, 8 + 3.5 + static_cast<double>(i + 1)))
          << "character " << i;
    }
    std::size_t firstRead = 0;
    while (firstRead < reply.size() && reply[firstRead].at == reply.front().at) ++firstRead;
    ASSERT_LT(firstRead, kReplyLength) << "the whole reply came in one piece";
    EXPECT_GE(reply.back().at - reply.front().at,
              Characters(line, static_cast<double>(kReplyLength - firstRead) / 2.0));
  }
}

// A board that notes when each request came in, and answers it. The time
// from one request to the next holds the reply, the master's read of it and
// the silence the master keeps, so it is at least that silence. A stamp
// taken after the reply's write would not do: the master may read the reply
// and start its wait while the board's thread, descheduled after the write,
// has not yet noted the write's end. A master that keeps no silence still
// shows a few tens of microseconds from request to request, far below every
// bound.
class TimedBoard {
 public:
  TimedBoard(const std::string& device, const SerialCase& line)
      : mapping_(modbus_mapping_new(0, 0, 64, 0)),
        ctx_(modbus_new_rtu(device.c_str(), line.baud, line.parity, 8, 1)) {
    modbus_set_slave(ctx_, 1);
    if (modbus_connect(ctx_) == 0) thread_ = std::thread([this] { Serve(); });
  }
  ~TimedBoard() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    modbus_close(ctx_);
    modbus_free(ctx_);
    modbus_mapping_free(mapping_);
  }
  bool Serving() const { return thread_.joinable(); }

  // Filled by the serving thread; read once the master is done.
  std::vector<Clock::time_point> requestIn;

 private:
  void Serve() {
    std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!stop_) {
      pollfd p{modbus_get_socket(ctx_), POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int length = modbus_receive(ctx_, query);
      if (length <= 0) continue;
      requestIn.push_back(Clock::now());
      modbus_reply(ctx_, query, length, mapping_);
    }
  }

  modbus_mapping_t* mapping_;
  modbus_t* ctx_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(LineTiming, AnRtuMasterKeepsTheSilenceThatEndsAFrame) {
  struct GapCase {
    SerialCase line;
    std::chrono::microseconds gap;
  };
  // 3.5 characters, and above 19200 baud a fixed 1.75 ms.
  const GapCase cases[] = {
      {{9600, "none", 'N', 10}, std::chrono::microseconds(3645)},
      {{9600, "even", 'E', 11}, std::chrono::microseconds(4010)},
      {{38400, "none", 'N', 10}, std::chrono::microseconds(1750)},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.line.baud) + c.line.parity);
    ScratchDir dir;
    PtyPair pty(dir);
    ASSERT_TRUE(pty.Ready());
    TimedBoard board(pty.BoardSide(), c.line);
    ASSERT_TRUE(board.Serving());

    vhost::LineSettings settings;
    settings.kind = vhost::LineSettings::Kind::Rtu;
    settings.device = pty.HostSide();
    settings.baud = c.line.baud;
    settings.parity = c.line.parity;
    vhost::LibmodbusTransport master(settings);
    ASSERT_TRUE(master.Open()) << master.OpenError();
    std::uint16_t regs[125];
    constexpr int kReads = 4;
    for (int i = 0; i < kReads; ++i) {
      ASSERT_TRUE(master.Execute({vhost::ModbusRequest::Kind::ReadHolding, 0, 2, {}}, regs).ok());
    }
    ASSERT_EQ(board.requestIn.size(), static_cast<std::size_t>(kReads));
    for (int i = 1; i < kReads; ++i) {
      EXPECT_GE(board.requestIn[i] - board.requestIn[i - 1], c.gap) << "request " << i;
    }
  }
}

TEST(LineTiming, OnlyASerialLineIsPaced) {
  ScratchDir dir;
  ChildProcess::Launch launch;
  launch.argv = {SimulatorPath(), "--tcp", "127.0.0.1:0", "--pace"};
  launch.stdoutPath = dir.File("out");
  launch.stderrPath = dir.File("err");
  ChildProcess sim(launch);
  EXPECT_EQ(sim.Wait(5s), 2);
  const auto lines = Lines(ReadFile(dir.File("err")));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("--pace"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace e2e

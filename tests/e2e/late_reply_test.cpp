// A board whose answer comes after the response timeout: the late answer
// must not pass for the answer to the next request.
#include <gtest/gtest.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

#include "support/round_checks.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

constexpr int kTimeoutMs = 400;
// The fifth request of the first round, 13 registers from 25, is answered
// late; the second round then starts with a read of 2 registers.
constexpr int kLateRequest = 5;
// 400 * 3 / 2 = 600 ms, so the answer leaves the board about 200 ms after the master's timeout has
// run out.
constexpr auto kLateBy = std::chrono::milliseconds(kTimeoutMs * 3 / 2);

// A board that answers one request late and every other one at once.
class LateBoard {
 public:
  // The mapping has room for holding registers 0 to 4863 only, and the copy below does not check,
  // so every key in registers must lie in that range. Registers not named stay 0.
  explicit LateBoard(const std::map<int, std::uint16_t>& registers)
      : mapping_(modbus_mapping_new(0, 0, 4864, 0)) {
    for (const auto& [reg, value] : registers) mapping_->tab_registers[reg] = value;
  }
  // The thread uses ctx_ and mapping_, so it is joined before either is freed. Its waits are
  // short, so it soon sees stop_. On a serial line listener_ is still -1 and there is nothing to
  // close.
  ~LateBoard() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    if (ctx_ != nullptr) {
      modbus_close(ctx_);
      modbus_free(ctx_);
    }
    modbus_mapping_free(mapping_);
  }

  // Returns the address to poll.
  std::string ListenTcp() {
    // Port 0 lets the system choose a free port, which getsockname reads back below. The socket is
    // already listening when the address is returned, so a client may connect before the thread
    // accepts.
    ctx_ = modbus_new_tcp("127.0.0.1", 0);
    listener_ = modbus_tcp_listen(ctx_, 4);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    thread_ = std::thread([this] { ServeTcp(); });
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  }

  // On failure no thread is started, and the destructor still frees the context.
  bool OpenRtu(const std::string& device) {
    ctx_ = modbus_new_rtu(device.c_str(), 9600, 'N', 8, 1);
    modbus_set_slave(ctx_, 1);
    if (modbus_connect(ctx_) != 0) return false;
    thread_ = std::thread([this] { ServeLine(); });
    return true;
  }

 private:
  // Waits at most 20 ms so that the serving loops keep coming back to stop_. An error from poll
  // counts as not readable.
  bool Readable(int fd) const {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 20) > 0;
  }

  // Serves one client at a time and goes back to accepting once it leaves, which lets the master
  // reconnect after a timeout.
  void ServeTcp() {
    while (!stop_) {
      if (Readable(listener_) && modbus_tcp_accept(ctx_, &listener_) >= 0) {
        ServeLine();
        modbus_close(ctx_);
      }
    }
  }

  // Until stopped, or until the client goes away.
  void ServeLine() {
    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!stop_) {
      if (!Readable(modbus_get_socket(ctx_))) continue;
      const int length = modbus_receive(ctx_, query);
      if (length < 0) return;
      // A length of 0 is a request meant for another unit, which gets no reply.
      if (length == 0) continue;
      // requests_ is not reset for a new connection, so only the fifth request of the board's
      // whole life is delayed.
      if (++requests_ == kLateRequest) std::this_thread::sleep_for(kLateBy);
      modbus_reply(ctx_, query, length, mapping_);
    }
  }

  modbus_mapping_t* mapping_;
  modbus_t* ctx_ = nullptr;
  int listener_ = -1;
  int requests_ = 0;
  // Written by the test's thread and read by the serving one, hence atomic; requests_ is touched
  // by the serving thread alone.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void ExpectLateReplyCostsOnlyItsRound(const HarnessRun& run,
                                      const std::map<int, std::uint16_t>& registers) {
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto rounds = Rounds(run.trace);
  ASSERT_EQ(rounds.size(), 2u) << run.err;
  // The late read is the last of its round: after the timeout no further block is asked for.
  EXPECT_EQ(CallsNamed(rounds[0], "modbus_read_registers").size(),
            static_cast<std::size_t>(kLateRequest));
  EXPECT_TRUE(CallsNamed(rounds[0], "SendSP").empty());
  // The second round opens with a read of 2 registers. Had the late answer with 13 been taken for
  // its reply, this round would not match the board.
  ExpectRoundReadTheBoard(rounds[1], 1, registers);
  EXPECT_NE(run.err.find("rounds: 1 completed, 1 failed"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("errors: timeout 1,"), std::string::npos) << run.err;
}

// With no interval the second round is due as soon as the first has failed, while the late answer
// is still to come.
const std::vector<std::string> kTwoQuickRounds = {
    "--rounds", "2", "--interval", "0", "--timeout", std::to_string(kTimeoutMs)};

TEST(LateReply, OnTcpTheConnectionIsMadeAnew) {
  ScratchDir dir;
  const auto registers = PatternedRegisters();
  LateBoard board(registers);
  std::vector<std::string> args{"--tcp", board.ListenTcp()};
  args.insert(args.end(), kTwoQuickRounds.begin(), kTwoQuickRounds.end());
  ExpectLateReplyCostsOnlyItsRound(RunHarness(dir, args), registers);
}

TEST(LateReply, OnRtuTheLineIsLeftToFallQuietAndFlushed) {
  ScratchDir dir;
  PtyPair pty(dir);
  ASSERT_TRUE(pty.Ready());
  const auto registers = PatternedRegisters();
  LateBoard board(registers);
  // The board has to hold its end of the line before the harness starts polling.
  ASSERT_TRUE(board.OpenRtu(pty.BoardSide()));
  std::vector<std::string> args{"--rtu", pty.HostSide()};
  args.insert(args.end(), kTwoQuickRounds.begin(), kTwoQuickRounds.end());
  ExpectLateReplyCostsOnlyItsRound(RunHarness(dir, args), registers);
}

}  // namespace
}  // namespace e2e

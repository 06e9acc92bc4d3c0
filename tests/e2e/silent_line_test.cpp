// A line on which nothing answers: every round fails on its first request,
// within one response timeout, and the harness goes on to the next round.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "support/round_checks.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

// A TCP port whose connections the kernel accepts and nobody ever reads.
class DeafListener {
 public:
  DeafListener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd_, 16) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~DeafListener() { close(fd_); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  bool Ready() const { return port_ > 0; }

 private:
  int fd_;
  int port_ = 0;
};

constexpr double kTimeoutSeconds = 0.15;

TEST(SilentLine, TcpRoundsFailOnTheirFirstReadAndTheHarnessGoesOn) {
  ScratchDir dir;
  DeafListener deaf;
  ASSERT_TRUE(deaf.Ready());
  const HarnessRun run = RunHarness(
      dir, {"--tcp", deaf.Address(), "--rounds", "4", "--interval", "0", "--timeout", "150"});
  // Rounds ran and none completed: the board was never read.
  ASSERT_EQ(run.exitCode, 8) << run.err;
  ExpectRoundsFailedOnFirstRead(run, 4);
  EXPECT_NE(run.err.find("round 4: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("errors: timeout 4,"), std::string::npos) << run.err;
  // One timeout per round, not one per block.
  EXPECT_LT(run.elapsed.count(), 4 * kTimeoutSeconds * 4);
  // After the third timeout in a row, once, what to check.
  const std::vector<std::string> err = Lines(run.err);
  const auto hint = std::find_if(err.begin(), err.end(), [](const std::string& l) {
    return l.find("hint: ") != std::string::npos;
  });
  ASSERT_NE(hint, err.end()) << run.err;
  EXPECT_NE(hint->find("wiring"), std::string::npos) << *hint;
  EXPECT_NE((hint - 1)->find("round 3: "), std::string::npos) << run.err;
  EXPECT_EQ(
      std::count_if(err.begin(), err.end(),
                    [](const std::string& l) { return l.find("hint: ") != std::string::npos; }),
      1);
  EXPECT_NE(run.err.find("no round completed"), std::string::npos) << run.err;
}

TEST(SilentLine, RtuRoundsWithNoBoardOnThePtyFailAndTheHarnessGoesOn) {
  ScratchDir dir;
  PtyPair pty(dir);
  ASSERT_TRUE(pty.Ready());
  const HarnessRun run = RunHarness(
      dir, {"--rtu", pty.HostSide(), "--rounds", "2", "--interval", "0", "--timeout", "150"});
  ASSERT_EQ(run.exitCode, 8) << run.err;
  ExpectRoundsFailedOnFirstRead(run, 2);
  EXPECT_NE(run.err.find("errors: timeout 2,"), std::string::npos) << run.err;
  // Each round costs its timeout, plus the quiet wait before the next request.
  EXPECT_LT(run.elapsed.count(), 2 * kTimeoutSeconds * 6);
}

}  // namespace
}  // namespace e2e

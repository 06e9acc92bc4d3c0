// The stand-in's in-memory board refuses what a Modbus slave refuses, with
// the exception reply a slave gives, and changes nothing then.
#include <gtest/gtest.h>

#include <vector>

#include "vhost/scripted_transport.hpp"

namespace {

using Request = vhost::ModbusRequest;
using Kind = Request::Kind;

std::vector<std::uint16_t> Ones(int count) {
  return std::vector<std::uint16_t>(static_cast<std::size_t>(count), 1);
}

// Each row runs against a board of its own. A served request only has to succeed; a refused one
// must give the right exception code and text and leave both the board's registers and the
// caller's buffer as they were.
TEST(ScriptedBoard, ServesUpToItsLastRegisterAndRefusesBeyondLikeASlave) {
  constexpr int kIllegalAddress = 2;
  constexpr int kIllegalValue = 3;
  struct Case {
    Request request;
    int exception;  // 0: served
  };
  // A block's last register is address + count - 1 and may be at most 65535: 65411 + 125 - 1 just
  // fits, while 65412 gives code 2. Counts may reach 125 for a read and 123 for a write; a count
  // above that, a count of 0, or one that differs from the number of values gives code 3.
  const Case cases[] = {
      {{Kind::ReadHolding, 65411, 125, {}}, 0},
      {{Kind::ReadHolding, 65412, 125, {}}, kIllegalAddress},
      {{Kind::ReadHolding, 65535, 2, {}}, kIllegalAddress},
      {{Kind::ReadHolding, -1, 1, {}}, kIllegalAddress},
      {{Kind::ReadHolding, 0, 126, {}}, kIllegalValue},
      {{Kind::ReadHolding, 0, 0, {}}, kIllegalValue},
      {{Kind::WriteSingle, 65535, 1, {1}}, 0},
      {{Kind::WriteSingle, 65536, 1, {1}}, kIllegalAddress},
      {{Kind::WriteSingle, 96, 1, {}}, kIllegalValue},
      {{Kind::WriteMultiple, 65413, 123, Ones(123)}, 0},
      {{Kind::WriteMultiple, 65534, 3, Ones(3)}, kIllegalAddress},
      {{Kind::WriteMultiple, 65535, 2, Ones(2)}, kIllegalAddress},
      {{Kind::WriteMultiple, 0, 124, Ones(124)}, kIllegalValue},
      {{Kind::WriteMultiple, 0, 2, Ones(3)}, kIllegalValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.request.kind)) + " at " +
                 std::to_string(c.request.address) + "+" + std::to_string(c.request.count));
    vhost::ScriptedTransport board;
    const std::vector<std::uint16_t> before = board.registers;
    // Longer than the longest read asked for here, 126, and filled with 7, so values written by a
    // refused read would show.
    std::vector<std::uint16_t> regs(130, 7);
    const vhost::ExchangeResult result = board.Execute(c.request, regs.data());
    if (c.exception == 0) {
      EXPECT_TRUE(result.ok()) << result.detail;
      continue;
    }
    EXPECT_EQ(result.kind, vhost::ExchangeResult::Kind::Exception);
    EXPECT_EQ(result.exceptionCode, c.exception);
    EXPECT_NE(result.detail.find(c.exception == kIllegalAddress ? "Illegal data address"
                                                                : "Illegal data value"),
              std::string::npos)
        << result.detail;
    EXPECT_EQ(board.registers, before);
    EXPECT_EQ(regs, std::vector<std::uint16_t>(130, 7));
  }
}

}  // namespace

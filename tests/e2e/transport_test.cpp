// The stand-in host's libmodbus master against the simulated board.
#include <gtest/gtest.h>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "support/tools.hpp"
#include "vhost/libmodbus_transport.hpp"

namespace e2e {
namespace {

using Kind = vhost::ExchangeResult::Kind;
using vhost::ModbusRequest;

vhost::LineSettings TcpLine(const std::string& address) {
  vhost::LineSettings line;
  line.kind = vhost::LineSettings::Kind::Tcp;
  line.host = address.substr(0, address.rfind(':'));
  line.port = address.substr(address.rfind(':') + 1);
  line.timeoutMs = 500;
  return line;
}

// The count is in registers. The empty last member is the list of values to write, which a read
// has no use for.
ModbusRequest ReadOf(int address, int count) {
  return {ModbusRequest::Kind::ReadHolding, address, count, {}};
}

TEST(LibmodbusTransport, ReadsAndWritesReachTheBoardsRegisters) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0", "--set", "4096=0xBEEF", "--set", "4097=7"});
  ASSERT_TRUE(sim.Ready());
  vhost::LibmodbusTransport line(TcpLine(sim.Address()));
  ASSERT_TRUE(line.Open()) << line.OpenError();
  // Execute gets a bare pointer and no length, so the buffer has room for 125 registers, the most
  // that one Modbus read may return.
  std::array<std::uint16_t, 125> regs{};

  ASSERT_TRUE(line.Execute(ReadOf(4096, 2), regs.data()).ok());
  EXPECT_EQ(regs[0], 0xBEEF);
  EXPECT_EQ(regs[1], 7);

  // A single write is acknowledged with the value the board echoes.
  regs = {};
  ASSERT_TRUE(line.Execute({ModbusRequest::Kind::WriteSingle, 100, 1, {321}}, regs.data()).ok());
  EXPECT_EQ(regs[0], 321);
  // A multiple write with the function code and the count.
  regs = {};
  const vhost::ExchangeResult multiple =
      line.Execute({ModbusRequest::Kind::WriteMultiple, 110, 3, {11, 12, 13}}, regs.data());
  ASSERT_TRUE(multiple.ok()) << multiple.detail;
  // 16 is 0x10, the function code of Write Multiple Registers, and 3 is the number of registers
  // written, not one of the values 11 to 13.
  EXPECT_EQ(regs[0], 16);
  EXPECT_EQ(regs[1], 3);

  // Reads both writes back from the board. regs[0] still holds 16 from the acknowledgement, so 321
  // can only come from this reply.
  ASSERT_TRUE(line.Execute(ReadOf(100, 1), regs.data()).ok());
  EXPECT_EQ(regs[0], 321);
  ASSERT_TRUE(line.Execute(ReadOf(110, 3), regs.data()).ok());
  EXPECT_EQ((std::array<std::uint16_t, 3>{regs[0], regs[1], regs[2]}),
            (std::array<std::uint16_t, 3>{11, 12, 13}));
}

TEST(LibmodbusTransport, AnExceptionReplyCarriesItsCodeAndTheLineStaysInStep) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0", "--set", "0=3"});
  ASSERT_TRUE(sim.Ready());
  // Open is not called here, so the first Execute has to open the line itself.
  vhost::LibmodbusTransport line(TcpLine(sim.Address()));
  std::array<std::uint16_t, 125> regs{};

  // The board serves registers 0 to 4863.
  const vhost::ExchangeResult beyond = line.Execute(ReadOf(4860, 8), regs.data());
  // Registers 4860 to 4867 are asked for and the last four are past the end, so the whole read is
  // refused although the first four exist.
  EXPECT_EQ(beyond.kind, Kind::Exception) << beyond.detail;
  EXPECT_EQ(beyond.exceptionCode, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
  const vhost::ExchangeResult write =
      line.Execute({ModbusRequest::Kind::WriteSingle, 5000, 1, {1}}, regs.data());
  EXPECT_EQ(write.kind, Kind::Exception) << write.detail;
  EXPECT_EQ(write.exceptionCode, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);

  // A good read after two exceptions: bytes left over from an earlier reply would show up here as
  // a failure or a wrong value.
  ASSERT_TRUE(line.Execute(ReadOf(0, 1), regs.data()).ok());
  EXPECT_EQ(regs[0], 3);
}

TEST(LibmodbusTransport, ALostConnectionIsReportedAndTheLineReopensWhenTheBoardIsBack) {
  ScratchDir dir;
  auto sim = std::make_unique<Simulator>(dir, std::vector<std::string>{"--tcp", "127.0.0.1:0"});
  ASSERT_TRUE(sim->Ready());
  // Port 0 lets the system choose a port. The chosen one is kept because the second simulator must
  // listen there for the settings of the line to stay right.
  const std::string address = sim->Address();
  vhost::LibmodbusTransport line(TcpLine(address));
  std::array<std::uint16_t, 125> regs{};
  ASSERT_TRUE(line.Execute(ReadOf(0, 2), regs.data()).ok());

  EXPECT_EQ(sim->Stop(), 0);
  // The first call after the stop still has the old connection and finds it lost. The next one has
  // to connect anew, and only then is the failure a refusal.
  EXPECT_EQ(line.Execute(ReadOf(0, 2), regs.data()).kind, Kind::Connection);
  const vhost::ExchangeResult refused = line.Execute(ReadOf(0, 2), regs.data());
  EXPECT_EQ(refused.kind, Kind::Connection);
  EXPECT_NE(refused.detail.find("refused"), std::string::npos) << refused.detail;

  sim =
      std::make_unique<Simulator>(dir, std::vector<std::string>{"--tcp", address, "--set", "15=6"});
  ASSERT_TRUE(sim->Ready());
  // The same transport object recovers without a call to Open. The value 6 was set only in the
  // second simulator, so the answer comes from that one.
  ASSERT_TRUE(line.Execute(ReadOf(15, 1), regs.data()).ok());
  EXPECT_EQ(regs[0], 6);
}

TEST(LibmodbusTransport, OpenTellsWhyALineCannotBeOpened) {
  vhost::LibmodbusTransport tcp(TcpLine(ClosedPort()));
  EXPECT_FALSE(tcp.Open());
  EXPECT_NE(tcp.OpenError().find("refused"), std::string::npos) << tcp.OpenError();

  vhost::LineSettings serial;
  serial.kind = vhost::LineSettings::Kind::Rtu;
  serial.device = "/nonexistent/ttyUSB9";
  vhost::LibmodbusTransport rtu(serial);
  EXPECT_FALSE(rtu.Open());
  EXPECT_NE(rtu.OpenError().find("No such file"), std::string::npos) << rtu.OpenError();
}

TEST(LibmodbusTransport, LibmodbusErrorsMapToFailureKinds) {
  struct Case {
    int error;
    Kind kind;
    int code;
  };
  // libmodbus numbers its exception errors as a base plus the Modbus code, so EMBXILADD gives 2
  // and EMBXGTAR gives 11. EMBBADCRC comes directly after EMBXGTAR, so a range one too wide would
  // turn a bad checksum into exception 12.
  const Case cases[] = {
      {ETIMEDOUT, Kind::Timeout, 0},       {EMBBADCRC, Kind::Crc, 0},
      {EMBXILFUN, Kind::Exception, 1},     {EMBXILADD, Kind::Exception, 2},
      {EMBXSBUSY, Kind::Exception, 6},     {EMBXGTAR, Kind::Exception, 11},
      {ECONNRESET, Kind::Connection, 0},   {EPIPE, Kind::Connection, 0},
      {ECONNREFUSED, Kind::Connection, 0}, {EBADF, Kind::Connection, 0},
      {EMBBADDATA, Kind::Other, 0},        {EMBBADSLAVE, Kind::Other, 0},
  };
  for (const Case& c : cases) {
    const vhost::ExchangeResult result = vhost::ClassifyModbusError(c.error, "x");
    EXPECT_EQ(result.kind, c.kind) << modbus_strerror(c.error);
    EXPECT_EQ(result.exceptionCode, c.code) << modbus_strerror(c.error);
  }
}

}  // namespace
}  // namespace e2e

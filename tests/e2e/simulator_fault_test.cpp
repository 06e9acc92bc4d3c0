// ventaro-sim's line faults seen from a plain Modbus master: which request
// suffers which fault, and the fault texts it refuses.
#include <gtest/gtest.h>
#include <modbus.h>

#include "support/modbus_client.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

// Checks from a plain Modbus client which requests the simulator's faults hit, and that bad fault
// texts end it with exit code 2 and one line of explanation. A fault on a register counts the
// requests to that register, while one on any counts them all; where several match, the one given
// first acts. The first test walks a fixed list of reads over one connection, so the order of its
// steps is part of the expectation.
TEST(SimulatorFaults, EachFaultCountsTheRequestsToItsBlockAndTheFirstGivenActs) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0", "--set", "5=55", "--set", "6=66", "--set", "7=77",
                      "--fault", "exception=2:5:2-3", "--fault", "exception=6:5:3-4", "--fault",
                      "exception=3:7:2", "--fault", "exception=4:any:9-"});
  ASSERT_TRUE(sim.Ready()) << ReadFile(dir.File("sim.err"));
  ModbusClient client(sim.Address());
  ASSERT_TRUE(client.Connected());

  struct Step {
    int reg;
    int exception;  // 0: the register's value comes back
  };
  // A lone number means the first N requests, so 7:2 hits both of the first two reads of 7 and
  // spares the third. The third read of 5 matches 2-3 and 3-4, and gets 2 from the fault given
  // first; the fourth gets 6. From the ninth request on, any:9- gives 4.
  const Step steps[] = {
      {5, 0}, {5, 2}, {7, 3}, {5, 2}, {5, 6}, {7, 3}, {7, 0}, {6, 0}, {6, 4}, {5, 4},
  };
  int request = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("request " + std::to_string(++request));
    const int value = client.Read(step.reg);
    if (step.exception == 0) {
      // The start values are eleven times the register number, such as 55 for register 5.
      EXPECT_EQ(value, step.reg * 11);
    } else {
      EXPECT_EQ(value, -1);
      EXPECT_EQ(errno, MODBUS_ENOBASE + step.exception);
    }
  }
  ASSERT_EQ(sim.Stop(), 0);
  const auto told = Lines(ReadFile(dir.File("sim.err")));
  // Seven of the ten steps expect an exception, and each leaves one line.
  ASSERT_EQ(told.size(), 7u);
  EXPECT_EQ(told[0], "ventaro-sim: request 2, register 5: exception 2");
  EXPECT_EQ(told[6], "ventaro-sim: request 10, register 5: exception 4");
}

TEST(SimulatorFaults, RefusesBadFaultsWithOneLine) {
  struct Case {
    const char* fault;
    bool rtu;
    const char* says;
  };
  const Case cases[] = {
      {"silent", false, "expected KIND:BLOCK[:WHICH]"},
      {"noise:39", false, "unknown kind 'noise'"},
      {"silent=1:39", false, "silent takes no value"},
      {"exception:39", false, "the exception code from 1 to 11"},
      {"exception=12:39", false, "the exception code from 1 to 11"},
      {"delay=0:39", false, "the delay in ms from 1 to 60000"},
      {"silent:4864", false, "block '4864' is not a register"},
      {"silent:", false, "block '' is not a register"},
      {"silent:39:0", false, "'0' is not N, A-B or A-"},
      {"silent:39:3-2", false, "'3-2' is not N, A-B or A-"},
      {"silent:39:-2", false, "'-2' is not N, A-B or A-"},
      {"crc:39", false, "crc needs an RTU line"},
      {"drop:39", true, "drop needs a TCP line"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    ChildProcess::Launch launch;
    // The serial device does not exist, yet the one error line must be about the fault, so the
    // fault has to be reported ahead of the missing device.
    launch.argv = {SimulatorPath(), c.rtu ? "--rtu" : "--tcp",
                   c.rtu ? dir.File("no-such-tty") : "127.0.0.1:0", "--fault", c.fault};
    launch.stdoutPath = dir.File("out");
    launch.stderrPath = dir.File("err");
    ChildProcess sim(launch);
    // A simulator that accepted the fault on the TCP line would go on serving instead of ending
    // with 2.
    EXPECT_EQ(sim.Wait(5s), 2) << c.fault;
    const auto lines = Lines(ReadFile(dir.File("err")));
    ASSERT_EQ(lines.size(), 1u) << c.fault;
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
  }
}

}  // namespace
}  // namespace e2e

// ventaro-sim as a board: start values, function codes, clients, stopping.
#include <gtest/gtest.h>
#include <modbus.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include "support/modbus_client.hpp"
#include "support/tools.hpp"

namespace e2e {
namespace {

using Client = ModbusClient;

// Register 20 is set three times: 0x0200 by the scenario, then 7, then 9. Registers 15 and 4863
// are set by neither source and show the defaults.
TEST(Simulator, StartValuesAreDefaultsThenTheScenarioThenEachSet) {
  ScratchDir dir;
  WriteFile(dir.File("s.json"),
            R"({"description": "x", "registers": {"19": -50, "20": "0x0200", "17": 8192}})");
  Simulator sim(dir, {"--tcp", "127.0.0.1:0", "--scenario", dir.File("s.json"), "--set", "20=7",
                      "--set", "20=9"});
  ASSERT_TRUE(sim.Ready()) << ReadFile(dir.File("sim.err"));
  Client client(sim.Address());
  ASSERT_TRUE(client.Connected());
  // -50 is stored as 65536 - 50 = 65486, which is 0xFFCE. Read returns registers unsigned, which
  // leaves -1 free to mean a failed read.
  EXPECT_EQ(client.Read(19), 0xFFCE);  // -5.0 °C in signed tenths
  EXPECT_EQ(client.Read(17), 8192);
  EXPECT_EQ(client.Read(20), 9);  // the last --set wins
  EXPECT_EQ(client.Read(15), 5);  // default: ventilating
  EXPECT_EQ(client.Read(4863), 0);
}

TEST(Simulator, AnswersTheBoardsFunctionCodesOnly) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0"});
  ASSERT_TRUE(sim.Ready());
  Client client(sim.Address());
  ASSERT_TRUE(client.Connected());
  std::uint16_t words[2] = {};
  std::uint8_t bits[8] = {};
  // Reading input registers, reading coils and writing a coil must each be answered with the
  // illegal function exception. The writes and reads that follow use the same connection, so a
  // refusal must not break it.
  EXPECT_EQ(modbus_read_input_registers(client.Ctx(), 0, 2, words), -1);
  EXPECT_EQ(errno, EMBXILFUN);
  EXPECT_EQ(modbus_read_bits(client.Ctx(), 0, 8, bits), -1);
  EXPECT_EQ(errno, EMBXILFUN);
  EXPECT_EQ(modbus_write_bit(client.Ctx(), 0, 1), -1);
  EXPECT_EQ(errno, EMBXILFUN);
  EXPECT_EQ(modbus_write_register(client.Ctx(), 42, 99), 1);
  const std::uint16_t values[2] = {1, 2};
  // libmodbus returns the number of registers written, so two is success here; register 501 then
  // holds the second value.
  EXPECT_EQ(modbus_write_registers(client.Ctx(), 500, 2, values), 2);
  EXPECT_EQ(client.Read(42), 99);
  EXPECT_EQ(client.Read(501), 2);
}

TEST(Simulator, ServesClientsOneAfterAnother) {
  ScratchDir dir;
  Simulator sim(dir, {"--tcp", "127.0.0.1:0"});
  ASSERT_TRUE(sim.Ready());
  {
    // The inner block ends the first client before the second connects. The value it wrote must
    // outlast its connection, because the registers belong to the simulator and not to a client.
    Client first(sim.Address());
    ASSERT_TRUE(first.Connected());
    EXPECT_EQ(modbus_write_register(first.Ctx(), 96, 300), 1);
  }
  Client second(sim.Address());
  ASSERT_TRUE(second.Connected());
  EXPECT_EQ(second.Read(96), 300);
}

TEST(Simulator, OnASerialLineSkipsFramesForOtherUnitsAndAnswersTheNext) {
  // One RS-485 line: requests to units that are not on it get no answer, and
  // must cost the board nothing, whether it paces its replies or not.
  struct Step {
    int unit;
    enum { Read, WriteOne, WriteMany } kind;
  };
  // No --unit is given, so the board answers as unit 1. Each read of unit 1 comes after requests
  // it had to ignore or after a normal read, so a frame left half handled would spoil the next
  // answer.
  const Step steps[] = {
      {2, Step::Read}, {1, Step::Read},      {1, Step::Read},   {7, Step::WriteOne},
      {1, Step::Read}, {3, Step::WriteMany}, {247, Step::Read}, {1, Step::Read},
  };
  for (const bool paced : {false, true}) {
    SCOPED_TRACE(paced ? "paced" : "not paced");
    ScratchDir dir;
    PtyPair pty(dir);
    ASSERT_TRUE(pty.Ready());
    std::vector<std::string> args{"--rtu", pty.BoardSide(), "--set", "5=55"};
    if (paced) args.push_back("--pace");
    Simulator sim(dir, args);
    ASSERT_TRUE(sim.Ready()) << ReadFile(dir.File("sim.err"));
    // The deleter frees the context even when an assertion leaves the loop early. It is declared
    // after the simulator and the pty pair, so it is released before them.
    std::unique_ptr<modbus_t, decltype(&modbus_free)> master(
        modbus_new_rtu(pty.HostSide().c_str(), 9600, 'N', 8, 1), &modbus_free);
    ASSERT_EQ(modbus_connect(master.get()), 0);
    // The four requests to other units each wait out these 400 ms, so a pass takes at least 1.6 s.
    modbus_set_response_timeout(master.get(), 0, 400'000);
    int number = 0;
    for (const Step& step : steps) {
      SCOPED_TRACE("request " + std::to_string(++number) + " to unit " + std::to_string(step.unit));
      modbus_set_slave(master.get(), step.unit);
      // The values differ from 55 so that a stray write shows: WriteOne would put 99 in register
      // 5, and WriteMany, starting at 4, would put 98 there. A read also has to replace the 99 in
      // words[0] to pass.
      std::uint16_t words[3] = {99, 98, 97};
      int done = -1;
      switch (step.kind) {
        case Step::Read: done = modbus_read_registers(master.get(), 5, 1, words); break;
        case Step::WriteOne: done = modbus_write_register(master.get(), 5, 99); break;
        case Step::WriteMany: done = modbus_write_registers(master.get(), 4, 3, words); break;
      }
      if (step.unit == 1) {
        EXPECT_EQ(done, 1) << modbus_strerror(errno);
        if (done == 1) {
          EXPECT_EQ(words[0], 55);  // no write to another unit reached the board
        }
      } else {
        EXPECT_EQ(done, -1);
        // A timeout, not an exception reply: on a shared line the board must stay silent for other
        // units.
        EXPECT_EQ(errno, ETIMEDOUT);
      }
    }
    // modbus_free does not close the connection, so it is closed first.
    modbus_close(master.get());
  }
}

TEST(Simulator, StopsCleanlyOnSigintAndSigterm) {
  for (int signal : {SIGINT, SIGTERM}) {
    ScratchDir dir;
    ChildProcess::Launch launch;
    launch.argv = {SimulatorPath(), "--tcp", "127.0.0.1:0"};
    ChildProcess sim(launch);
    // Standard output is not sent to a file here, because the address to connect to is read from
    // its first line.
    const std::string address = sim.ReadLine(5s);
    ASSERT_FALSE(address.empty());
    // Stopped while a client is connected.
    Client client(address);
    // A completed read proves the connection is being served before the signal is sent.
    ASSERT_EQ(client.Read(0), 0);
    sim.Signal(signal);
    // Exit code 0 means the simulator handled the signal and ended by itself.
    EXPECT_EQ(sim.Wait(5s), 0) << strsignal(signal);
  }
}

TEST(Simulator, RefusesBadStartValuesWithOneLine) {
  struct Case {
    const char* scenario;  // null: no scenario file
    const char* set;       // null: no --set
    const char* says;
  };
  // Each case sets either a scenario or a --set, so the message can come from one source only.
  // 70000 is above 65535 and -40000 is below -32768, the two ends of what 16 bits can hold.
  const Case cases[] = {
      {nullptr, "4864=1", "not one of 0 to 4863"},
      {nullptr, "5=70000", "not a 16-bit number"},
      {nullptr, "5=-40000", "not a 16-bit number"},
      {nullptr, "5", "expected REG=VALUE"},
      {"{\"registers\": ", nullptr, "not valid JSON"},
      {"{\"registers\": [1]}", nullptr, "must be an object"},
      {"{\"register\": {}}", nullptr, "unknown member 'register'"},
      {"{\"registers\": {\"5\": {}}}", nullptr, "must be a number"},
      {"{\"registers\": {\"five\": 1}}", nullptr, "register 'five'"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    ChildProcess::Launch launch;
    launch.argv = {SimulatorPath(), "--tcp", "127.0.0.1:0"};
    if (c.scenario != nullptr) {
      WriteFile(dir.File("s.json"), c.scenario);
      launch.argv.insert(launch.argv.end(), {"--scenario", dir.File("s.json")});
    }
    if (c.set != nullptr) launch.argv.insert(launch.argv.end(), {"--set", c.set});
    launch.stdoutPath = dir.File("out");
    launch.stderrPath = dir.File("err");
    ChildProcess sim(launch);
    EXPECT_EQ(sim.Wait(5s), 2) << c.says;
    const auto lines = Lines(ReadFile(dir.File("err")));
    ASSERT_EQ(lines.size(), 1u) << c.says;
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    // Nothing on standard output means no address was announced, so the bad value was caught
    // before the board was offered to clients.
    EXPECT_TRUE(ReadFile(dir.File("out")).empty());
  }
}

TEST(Simulator, ShippedScenariosLoad) {
  int loaded = 0;
  // Each entry of the directory is passed as a scenario, so any other file put there fails this
  // test.
  for (const auto& entry : std::filesystem::directory_iterator(VENTARO_SCENARIOS_DIR)) {
    ScratchDir dir;
    Simulator sim(dir, {"--tcp", "127.0.0.1:0", "--scenario", entry.path().string()});
    // EXPECT_TRUE lets the loop go on, so one run names all the scenarios that do not load.
    EXPECT_TRUE(sim.Ready()) << entry.path() << ": " << ReadFile(dir.File("sim.err"));
    ++loaded;
  }
  // Without this an empty directory would pass, as the loop would check nothing.
  EXPECT_GE(loaded, 3);
}

}  // namespace
}  // namespace e2e

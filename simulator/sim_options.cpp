#include "sim_options.hpp"

#include <CLI/CLI.hpp>
#include <cctype>

#include "fault_plan.hpp"

namespace {

constexpr const char* kDescription =
    "Plays a fresh-air main board on a Modbus line: holding registers 0 to 4863, function "
    "codes 03, 06 and 16, writes applied. Start values: a running board in auto mode, then "
    "--scenario, then each --set.";

constexpr const char* kFooter =
    "The first line on standard output is the address served (HOST:PORT, or the serial "
    "device), printed once the board is ready. TCP clients are served one after another; a "
    "TCP request for another unit is answered with exception 11 (gateway target). "
    "SIGINT or SIGTERM stop the board.\n"
    "Scenario file: {\"description\": \"...\", \"registers\": {\"17\": 8192, \"19\": -50}}; "
    "values are decimal, 0x hexadecimal or negative for signed registers.\n"
    "Line faults, --fault KIND:BLOCK[:WHICH], repeatable:\n"
    "  KIND   silent (no answer), crc (answer with a spoilt CRC; RTU), exception=CODE "
    "(exception response, code 1 to 11), delay=MS (answer MS milliseconds late), drop (close "
    "the connection instead of answering; TCP)\n"
    "  BLOCK  first register of the request, e.g. 39 for the block 39 to 42, or any\n"
    "  WHICH  N: the first N requests to BLOCK (default: all); A-B: the A-th to the B-th; A-: "
    "the A-th and every later one. A poll round asks for each block once, so for a block this "
    "counts rounds; for any it counts requests.\n"
    "When several faults apply to a request the first given acts. Each fault played is told "
    "on standard error.";

ParsedSimOptions Error(std::string text) {
  ParsedSimOptions parsed;
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  parsed.text = std::move(text);
  return parsed;
}

}  // namespace

ParsedSimOptions ParseSimOptions(int argc, const char* const* argv) {
  SimOptions o;
  std::string tcp;
  std::string parity = "none";
  std::vector<std::string> faults;

  CLI::App app(kDescription, "ventaro-sim");
  app.footer(kFooter);
  app.get_formatter()->column_width(28);
  app.add_option("--tcp", tcp, "Listen for Modbus TCP on HOST:PORT; port 0 picks a free one")
      ->type_name("HOST:PORT");
  app.add_option("--rtu", o.server.device, "Serve Modbus RTU on the serial DEVICE")
      ->type_name("DEVICE");
  app.add_option("--baud", o.server.baud, "RTU line speed in baud")
      ->type_name("N")
      ->default_val(9600)
      ->check(CLI::Range(50, 4000000));
  app.add_option("--parity", parity, "RTU parity: none, even or odd")
      ->type_name("PARITY")
      ->capture_default_str()
      ->check(CLI::IsMember({"none", "even", "odd"}, CLI::ignore_case));
  app.add_option("--unit", o.server.unit, "Modbus unit id of the board")
      ->type_name("N")
      ->default_val(1)
      ->check(CLI::Range(1, 247));
  app.add_flag("--pace", o.server.pace,
               "RTU: answer at the speed of a real line at --baud, each reply character "
               "when the line would have sent it, after the request's own transmit time "
               "and 3.5 characters of silence");
  app.add_option("--scenario", o.scenarioPath, "JSON file of register start values")
      ->type_name("FILE");
  app.add_option("--set", o.settings, "Start value of one register; repeatable")
      ->type_name("REG=VALUE");
  app.add_option("--fault", faults, "Line fault to play; repeatable (see below)")
      ->type_name("KIND:BLOCK[:WHICH]");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    ParsedSimOptions parsed;
    parsed.status = ParsedSimOptions::Status::Help;
    parsed.text = app.help();
    if (parsed.text.back() != '\n') parsed.text += '\n';
    return parsed;
  } catch (const CLI::ParseError& e) {
    return Error(e.what());
  }

  if (tcp.empty() == o.server.device.empty()) {
    return Error("give exactly one line: --tcp HOST:PORT or --rtu DEVICE");
  }
  o.server.tcp = !tcp.empty();
  if (o.server.tcp && o.server.pace) return Error("--pace: only a serial line has a baud rate");
  if (o.server.tcp) {
    const std::size_t colon = tcp.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == tcp.size()) {
      return Error("--tcp: expected HOST:PORT, got '" + tcp + "'");
    }
    o.server.host = tcp.substr(0, colon);
    o.server.port = tcp.substr(colon + 1);
  }
  o.server.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parity[0])));
  for (const std::string& text : faults) {
    std::string error;
    const std::optional<Fault> fault = ParseFault(text, error);
    if (!fault) return Error(error);
    error = FaultLineMismatch(*fault, o.server.tcp);
    if (!error.empty()) return Error(error);
    o.server.faults.push_back(*fault);
  }

  ParsedSimOptions parsed;
  parsed.status = ParsedSimOptions::Status::Run;
  parsed.options = std::move(o);
  return parsed;
}

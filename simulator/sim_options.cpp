/*
 * Turns the command line into the settings the simulator runs with, or into a text to print
 * instead. CLI11 fills plain strings and numbers first; the checks that span several options
 * follow, and their order matters. The line type is settled before faults are checked against it,
 * and the unit list before UNIT: prefixes are looked up in it. Scenarios and register settings are
 * merely split from their prefix here and applied later to the boards, while faults and timed
 * steps are parsed in full. The first problem found ends the work with a one-line error.
 */
#include "sim_options.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <set>
#include <tuple>

#include "board_image.hpp"
#include "fault_plan.hpp"
#include "one_line.hpp"

namespace {

// Shown at the top of the help; the register range and function codes are plain text here, so they
// have to be kept in step with the board by hand.
constexpr const char* kDescription =
    "Plays a fresh-air main board on a Modbus line: holding registers 0 to 4863, function "
    "codes 03, 06 and 16, writes applied. Start values: a running board in auto mode, then "
    "--scenario, then each --set. With --units, several boards on one line (an RS-485 bus, "
    "or the units behind one TCP gateway), each with its own registers.";

// Repeats the grammar that ParseFault accepts and the exception code range of its table, so a
// change to either needs a change here.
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
    "on standard error.\n"
    "Several units: --scenario, --set and --fault take UNIT: in front for one unit "
    "(--set 2:19=250, --fault 3:silent:any); without it they apply to every unit, and each "
    "unit counts the requests to it on its own.";

// "2:19=250" is for unit 2; "19=250" for every unit.
UnitText SplitUnit(const std::string& text) {
  const std::size_t colon = text.find(':');
  // A prefix is one to three digits right before the first colon, which also keeps std::stoi from
  // overflowing. "silent:any" stays whole because its first non-digit is at 0, not at the colon. A
  // number such as 300 is still split off here; the caller turns it down as a unit that is not on
  // the line.
  if (colon == std::string::npos || colon == 0 || colon > 3 ||
      text.find_first_not_of("0123456789") != colon) {
    return {std::nullopt, text};
  }
  return {std::stoi(text.substr(0, colon)), text.substr(colon + 1)};
}

// "4:19=355" from 4 s on for every unit, "2:4.5:19=355" for unit 2.
std::optional<TimedStep> ParseStep(const std::string& text) {
  TimedStep step;
  std::string rest = text;
  const std::size_t first = rest.find(':');
  const std::size_t equals = rest.find('=');
  // Both separators must be there, with a colon before '=', since the time comes ahead of the
  // setting.
  if (first == std::string::npos || equals == std::string::npos || equals < first) {
    return std::nullopt;
  }
  const std::size_t second = rest.find(':', first + 1);
  // A second colon before '=' means the first field is a unit. In "2:4.5:19=355" the colons are at
  // 1 and 5 and '=' at 8, so unit is "2" and rest becomes "4.5:19=355".
  if (second != std::string::npos && second < equals) {
    const std::string unit = rest.substr(0, first);
    if (unit.empty() || unit.size() > 3 ||
        unit.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    step.unit = std::stoi(unit);
    rest = rest.substr(first + 1);
  }
  const std::size_t colon = rest.find(':');
  char* end = nullptr;
  step.afterSeconds = std::strtod(rest.c_str(), &end);
  // The number must end exactly at the colon, so "4s:19=355" is refused. Writing the test as a
  // negated >= also refuses NaN, which a plain < 0 would let through.
  if (end != rest.c_str() + colon || !(step.afterSeconds >= 0)) return std::nullopt;
  step.setting = rest.substr(colon + 1);
  return step;
}

// "1-8", "1,3,5-7": unit ids 1 to 247, ascending, without repeats.
bool ParseUnits(const std::string& text, std::vector<int>& units) {
  // The set gives the ascending order and drops repeats: "5-7,1,6" becomes 1, 5, 6, 7.
  std::set<int> ids;
  std::size_t at = 0;
  // The <= gives the empty part after a trailing comma its own pass, so "1," is refused, and so is
  // an empty text.
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string part = text.substr(at, comma - at);
    const std::size_t dash = part.find('-');
    const std::string a = part.substr(0, dash);
    // A single id is treated as a range from itself to itself, so the checks below serve both
    // forms.
    const std::string b = dash == std::string::npos ? a : part.substr(dash + 1);
    for (const std::string& n : {a, b}) {
      // Digits alone, three at most, make the std::stoi calls below unable to throw. A second
      // dash, as in "1-2-3", ends up in b and fails here.
      if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos) {
        return false;
      }
    }
    const int first = std::stoi(a);
    const int last = std::stoi(b);
    if (first < 1 || last > 247 || first > last) return false;
    for (int id = first; id <= last; ++id) ids.insert(id);
    at = comma + 1;
  }
  units.assign(ids.begin(), ids.end());
  return !units.empty();
}

// Sets the text alone and leaves status at the default of ParsedSimOptions, so callers recognise
// an error by that default.
ParsedSimOptions Error(std::string text) {
  ParsedSimOptions parsed;
  parsed.text = OneLine(std::move(text));
  return parsed;
}

}  // namespace

// Nothing is opened or served here: main reads the status, then builds the boards and the server
// from the options.
ParsedSimOptions ParseSimOptions(int argc, const char* const* argv) {
  SimOptions o;
  std::string tcp;
  std::string parity = "none";
  std::vector<std::string> faults;
  std::vector<std::string> scenarios;
  std::vector<std::string> settings;
  std::string units;
  int unit = 1;

  CLI::App app(kDescription, "ventaro-sim");
  app.footer(kFooter);
  // VENTARO_VERSION is joined to the literal before it by the compiler, so the build must define
  // it as a string literal.
  app.set_version_flag("--version", "ventaro-sim " VENTARO_VERSION);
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
  app.add_option("--unit", unit, "Modbus unit id of the board")
      ->type_name("N")
      ->default_val(1)
      ->check(CLI::Range(1, 247));
  // Excluding --unit means the two can't both be given, so the choice between them below needs no
  // rule of precedence.
  app.add_option("--units", units,
                 "Several boards on the line, by unit id: 1-8, or 1,3,5-7; each its own "
                 "register image")
      ->type_name("IDS")
      ->excludes("--unit");
  app.add_flag("--pace", o.server.pace,
               "RTU: answer at the speed of a real line at --baud, each reply character "
               "when the line would have sent it, after the request's own transmit time "
               "and 3.5 characters of silence");
  app.add_option("--scenario", scenarios,
                 "JSON file of register start values; repeatable, UNIT: in front for one unit")
      ->type_name("[UNIT:]FILE");
  app.add_option("--set", settings,
                 "Start value of one register; repeatable, UNIT: in front for one unit")
      ->type_name("[UNIT:]REG=VALUE");
  std::vector<std::string> steps;
  app.add_option("--step", steps,
                 "Set a register by itself SECONDS after the board starts serving, as a "
                 "scenario's next step; repeatable, UNIT: in front for one unit")
      ->type_name("[UNIT:]SECONDS:REG=VALUE");
  app.add_option("--fault", faults, "Line fault to play; repeatable (see below)")
      ->type_name("[UNIT:]KIND:BLOCK[:WHICH]");

  // CLI11 reports help and version by exception too, and both types derive from ParseError, so
  // their handlers must come before the general one or they would end as errors.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    ParsedSimOptions parsed;
    parsed.status = ParsedSimOptions::Status::Help;
    parsed.text = app.help();
    if (parsed.text.back() != '\n') parsed.text += '\n';
    return parsed;
  } catch (const CLI::CallForVersion& e) {
    ParsedSimOptions parsed;
    // The version goes out under the Help status because the caller treats both alike: print the
    // text on standard output and exit with 0.
    parsed.status = ParsedSimOptions::Status::Help;
    parsed.text = std::string(e.what()) + '\n';
    return parsed;
  } catch (const CLI::ParseError& e) {
    return Error(e.what());
  }

  // The two are equal when both options are missing and when both are given, so one test refuses
  // both cases.
  if (tcp.empty() == o.server.device.empty()) {
    return Error("give exactly one line: --tcp HOST:PORT or --rtu DEVICE");
  }
  o.server.tcp = !tcp.empty();
  if (o.server.tcp && o.server.pace) return Error("--pace: only a serial line has a baud rate");
  if (o.server.tcp) {
    // The last colon separates the port, so a host may hold colons itself: "::1:502" gives host
    // "::1" and port "502". The port's text is not checked here beyond being present.
    const std::size_t colon = tcp.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == tcp.size()) {
      return Error("--tcp: expected HOST:PORT, got '" + tcp + "'");
    }
    o.server.host = tcp.substr(0, colon);
    o.server.port = tcp.substr(colon + 1);
  }
  // The option check ignores case, so the first letter is raised to get N, E or O from "none",
  // "Even" or "odd".
  o.server.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parity[0])));
  if (units.empty()) {
    o.units = {unit};
  } else if (!ParseUnits(units, o.units)) {
    return Error("--units: expected unit ids 1 to 247 such as 1-8 or 1,3,5-7, got '" + units + "'");
  }
  // The binary search needs o.units in ascending order, which ParseUnits ensures and a single id
  // meets by itself. A text without a unit passes, so where this returns false the unit is set and
  // can be read for the message.
  const auto served = [&o](const UnitText& t) {
    return !t.unit || std::binary_search(o.units.begin(), o.units.end(), *t.unit);
  };
  // Both lists get the same treatment, and pushing in the order given matters because main applies
  // them in that order.
  for (const auto& [option, texts, into] : {std::tuple{"--scenario", &scenarios, &o.scenarios},
                                            std::tuple{"--set", &settings, &o.settings}}) {
    for (const std::string& text : *texts) {
      into->push_back(SplitUnit(text));
      if (!served(into->back())) {
        return Error(std::string(option) + " " + text + ": no unit " +
                     std::to_string(*into->back().unit) + " on this line");
      }
    }
  }
  for (const std::string& text : faults) {
    const UnitText split = SplitUnit(text);
    if (!served(split)) {
      return Error("--fault " + text + ": no unit " + std::to_string(*split.unit) +
                   " on this line");
    }
    std::string error;
    const std::optional<Fault> fault = ParseFault(split.text, error);
    if (!fault) return Error(error);
    // Needs o.server.tcp to be settled already; otherwise a crc or drop fault would be judged
    // against the wrong line.
    error = FaultLineMismatch(*fault, o.server.tcp);
    if (!error.empty()) return Error(error);
    o.server.faults.push_back({split.unit, *fault});
  }

  for (const std::string& text : steps) {
    const std::optional<TimedStep> step = ParseStep(text);
    if (!step) return Error("--step: expected [UNIT:]SECONDS:REG=VALUE, got '" + text + "'");
    // A throwaway board tries the setting, so a bad register or value is refused at start and not
    // when the step falls due. It holds start values only, without the scenarios or --set values
    // of this run.
    BoardImage check;
    std::string error;
    if (!check.ApplySetting(step->setting, error)) return Error("--step: " + error);
    o.server.steps.push_back(*step);
  }
  // Steps may be given in any order, but the server needs them in time order. The sort is stable
  // so that steps due at the same time keep their command-line order, and the later one given is
  // applied last.
  std::stable_sort(
      o.server.steps.begin(), o.server.steps.end(),
      [](const TimedStep& a, const TimedStep& b) { return a.afterSeconds < b.afterSeconds; });

  ParsedSimOptions parsed;
  parsed.status = ParsedSimOptions::Status::Run;
  parsed.options = std::move(o);
  return parsed;
}

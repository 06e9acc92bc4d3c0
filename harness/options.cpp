/*
 * Turns the command line into one ParsedOptions: options ready to run, a text to print, or a
 * one-line reason for refusal. ParseOptions binds the options to CLI11, which checks each value by
 * itself, and then checks the combinations that no single option can see. Write commands are
 * gathered as text while parsing and become RegisterWrite values at the very end through
 * ParseWriteCommand, once the state of --force is known. The first check that fails ends the work,
 * so their order decides which message a user gets. PluginBesideExecutable finds a plug-in path
 * next to the program, for use as the default that ParseOptions takes.
 */
#include "options.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

#include "access.hpp"
#include "one_line.hpp"
#include "set_points.hpp"
#include "site_config.hpp"

namespace {

constexpr const char* kDescription =
    "Polls a fresh-air main board through the ventaro plug-in, as the site host would: "
    "loads the plug-in, creates one device, configures it and runs poll rounds on a "
    "Modbus RTU or TCP line. With --site, polls every board of a site file at once: one "
    "device per board, one thread per line, the boards of a line in turn.";

// Plain text for --help. The JSON shapes and exit statuses it promises are not derived from the
// code that produces them, so a change there has to be repeated here by hand.
constexpr const char* kFooter =
    "Standard output carries only JSON lines, each with a \"time\" member in local ISO 8601 "
    "(2026-12-18T20:16:11+08:00): the data views that --view asks for, one per completed round "
    "as {\"time\":...,\"view\":{...}}, the outcomes of writes and the alarm lines of --alarms. "
    "The plug-in's diagnostic lines go to --diag; what the device was configured with, a status "
    "line per round, hints after repeated failures and a summary at exit go to standard "
    "error.\n"
    "A failed round's time includes the quiet wait after the failure: on a serial line the "
    "master waits one response timeout of silence before the next request, so a round that "
    "timed out takes about twice --timeout.\n"
    "Writes (--set, --write, --write-multi) are sent after the first completed round, in "
    "command-line order, each followed by its exchange on the line; one JSON line per write goes "
    "to standard output: {\"time\":...,\"write\":\"single\",\"address\":96,"
    "\"values\":[265],\"result\":1}, where result is the plug-in's write outcome (1 "
    "acknowledged as expected, 3 acknowledgement differs, -1 none) and \"error\" tells why an "
    "exchange failed or a write was never sent. A --set line names the label and the value, and "
    "comes after the next completed round with the value read back. --commands - reads the same "
    "commands (--set LABEL=VALUE, --write ..., --write-multi ...), one per line, from standard "
    "input while the rounds run; each is queued for its board and sent between two of its "
    "rounds.\n"
    "Site mode (--site FILE): the lines, boards, data ids, units, settings and intervals come "
    "from the file; every JSON line on standard output also carries \"data_id\" and "
    "\"line\" after its time, a data view as {\"time\":...,\"data_id\":101,\"line\":"
    "\"room-a\",\"view\":{...}}; a write names its board, --write 101:96=265 or --set "
    "101:空调联动温度=26.5. A line that cannot be opened is reported and retried at its boards' "
    "intervals while the rest of the site runs.\n"
    "--export reads the history instead of polling: ventaro-host --history FILE --export csv "
    "[--data-id N] [--from T] [--to T] [--labels L1,L2]; T is a local date or time, "
    "2026-12-18 or 2026-12-18T20:00:00.\n"
    "SIGINT or SIGTERM during start-up ends the harness at once with status 0; once the lines "
    "run, it stops after the rounds under way and writes the summary.\n"
    "Exit status, the first that applies: 2 bad options, settings or report settings file; 3 "
    "plug-in not loaded; 4 line not opened (in site mode: no line of the site opens at start); "
    "5 settings refused by the plug-in; 7 history database not usable; 8 a board ran rounds and "
    "none of them completed (in a site: any such board, named in the summary); 6 a write was "
    "not acknowledged as expected (given after the requested rounds have run); 0 otherwise, "
    "also when a stop came before any round had run.";

// ADDR:PORT for the console; ADDR may be an IPv6 address in brackets, PORT
// 0 to 65535.
bool SplitListenAddress(const std::string& text, std::string& host, int& port) {
  // The last colon splits, so the colons inside [::1]:8080 stay with the address. Texts such as
  // 8080, :8080 and host: are refused because one side is missing.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  host = text.substr(0, colon);
  // Brackets are dropped when something stands between them: [::1] becomes ::1, while a bare []
  // stays as it is.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  // At most five digits reach std::stoi, which keeps it within int and free of overflow
  // exceptions: 99999 passes here and fails the range check at the end. The digit test also
  // refuses signs and blanks.
  const std::string digits = text.substr(colon + 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) {
    return false;
  }
  port = std::stoi(digits);
  // host and port have been overwritten by now even when this is false, so a caller must not use
  // them after a failure.
  return port <= 65535;
}

// Each failure of ParseOptions returns through here, so its reason always passes OneLine. The
// options in the result stay at their defaults.
ParsedOptions Error(std::string text) {
  ParsedOptions parsed;
  parsed.status = ParsedOptions::Status::Error;
  parsed.text = OneLine(std::move(text));
  return parsed;
}

}  // namespace

// A --set text is resolved by ParseSetPoint and skips the range test. A raw write must parse first
// and then, unless forced, lie wholly inside the set-points.
std::optional<RegisterWrite> ParseWriteCommand(std::optional<RegisterWrite::Kind> kind,
                                               const std::string& text, bool force,
                                               std::string& error) {
  if (!kind) {
    std::optional<SetPointCommand> command = ParseSetPoint(text, error);
    if (!command) return std::nullopt;
    return std::move(command->write);
  }
  std::optional<RegisterWrite> write = ParseRegisterWrite(*kind, text, error);
  if (!write) return std::nullopt;
  if (!force) {
    // OutsideSetPoints returns its complaint as text, so error doubles as the verdict: empty means
    // that every register is allowed. With several values, one register outside refuses the whole
    // write.
    error = OutsideSetPoints(*write);
    if (!error.empty()) return std::nullopt;
  }
  return write;
}

// Works in stages: register the options, parse, leave early for --export, check combinations, fill
// in the line, check the console, parse the writes. A new check belongs after app.parse, and after
// the --export branch unless it concerns exports too.
ParsedOptions ParseOptions(int argc, const char* const* argv, const std::string& defaultPlugin) {
  // CLI11 keeps references to the fields of o and to the locals below, so they must stay in place
  // until app.parse has returned. Moving o into the result is allowed only after that.
  HarnessOptions o;
  // The line texts stay apart from o.line until parsing has ended, because only then is it known
  // which of the two was given.
  std::string tcp;
  std::string rtu;
  int timeoutMs = o.line.timeoutMs;
  std::string parity = "none";

  CLI::App app(kDescription, "ventaro-host");
  app.footer(kFooter);
  app.set_version_flag("--version", "ventaro-host " VENTARO_VERSION);
  app.get_formatter()->column_width(28);
  app.add_option("--plugin", o.pluginPath,
                 "Plug-in to load with dlopen (default: libventaro.so beside this program)")
      ->type_name("PATH");
  app.add_option("--site", o.sitePath,
                 "YAML site file: lines, boards on each, their data ids, units, settings and "
                 "intervals (see the README)")
      ->type_name("FILE");
  app.add_option("--tcp", tcp, "Modbus TCP line: the board or its gateway, HOST:PORT")
      ->type_name("HOST:PORT");
  app.add_option("--rtu", rtu, "Modbus RTU line: serial DEVICE, 8 data bits")->type_name("DEVICE");
  app.add_option("--baud", o.line.baud, "RTU line speed in baud")
      ->default_val(9600)
      ->check(CLI::Range(50, 4000000))
      ->type_name("N");
  app.add_option("--parity", parity, "RTU parity: none, even or odd")
      ->capture_default_str()
      ->check(CLI::IsMember({"none", "even", "odd"}, CLI::ignore_case))
      ->type_name("PARITY");
  app.add_option("--stop-bits", o.line.stopBits, "RTU stop bits: 1 or 2")
      ->default_val(1)
      ->check(CLI::IsMember({1, 2}))
      ->type_name("N");
  // Unit 0 passes the range here because one option cannot see which line was chosen. The check
  // after parsing refuses it together with --rtu.
  app.add_option("--unit", o.line.unit,
                 "Modbus unit id of the board, 1 to 247; with --tcp 0 addresses the gateway itself")
      ->default_val(1)
      ->check(CLI::Range(0, 247))
      ->type_name("N");
  app.add_option("--timeout", timeoutMs, "Response timeout in milliseconds")
      ->default_val(1000)
      ->check(CLI::Range(1, 600000))
      ->type_name("MS");
  // The option pointer is kept because the default of 1 makes o.dataId look the same whether
  // --data-id 1 was typed or nothing was. Its count() tells the two apart after parsing.
  CLI::Option* dataIdOption =
      app.add_option("--data-id", o.dataId,
                     "Data id the host gives the device; with --export, the board to export")
          ->default_val(1)
          ->type_name("N");
  app.add_option("--settings", o.settingsPath,
                 "JSON settings document for InitSetting (default: an empty object)")
      ->type_name("FILE");
  app.add_option("--rounds", o.rounds,
                 "Poll rounds to run, then exit; 0 runs until SIGINT or SIGTERM")
      ->default_val(0)
      ->check(CLI::Range(0, INT_MAX))
      ->type_name("N");
  // The bounds are doubles so that the range check reads fractions: with int bounds CLI11 would
  // refuse --interval 0.5.
  app.add_option("--interval", o.intervalSeconds,
                 "Seconds between round starts; 0 runs rounds back to back")
      ->default_val(5)
      ->check(CLI::Range(0.0, 86400.0))
      ->type_name("SECONDS");
  app.add_flag("--view", o.view,
               "After each completed round print the data view (command 801) as one JSON "
               "line on standard output");
  app.add_flag("--view-raw", o.viewRaw,
               "Like --view, with the view's text exactly as the plug-in gives it (command 801)");
  app.add_flag("--watch", o.watch,
               "A live screen for a person on standard output, redrawn each round: the view "
               "grouped as the board is, changed values marked, alarms, line statistics");
  app.add_option("--trace", o.tracePath,
                 "Append one JSON line per host call of the plug-in to FILE: "
                 "{\"call\":NAME,\"args\":[...]}")
      ->type_name("FILE");
  app.add_option("--diag", o.diagPath,
                 "Where the plug-in's diagnostic lines go (default: standard error)")
      ->type_name("FILE");
  app.add_option("--pause", o.line.pauseMs,
                 "Milliseconds of silence between a response and the next request; on a serial "
                 "line never less than the 3.5 characters that end a frame")
      ->default_val(0)
      ->check(CLI::Range(0, 60000))
      ->type_name("MS");
  app.add_flag("--rs485", o.line.rs485, "Serial port in RS-485 mode, RTS driven by the library");
  // The kind of each raw write; none for --set.
  std::vector<std::pair<std::optional<RegisterWrite::Kind>, std::string>> writeTexts;
  // The three write options append to one list, and trigger_on_parse runs the callback at each
  // occurrence. Without it CLI11 would run callbacks option by option after parsing, and the order
  // between different options would be lost. With it, --write 96=265 --set L=1 --write 97=3 gives
  // three entries in just that order. The callbacks refer to writeTexts, so it has to outlive
  // app.parse.
  app.add_option_function<std::string>(
         "--write",
         [&writeTexts](const std::string& text) {
           writeTexts.emplace_back(RegisterWrite::Kind::Single, text);
         },
         "Write VALUE to holding register ADDR (command 206); numbers 0..65535, decimal or "
         "0x hex; repeatable; in site mode DATA_ID:ADDR=VALUE names the board")
      ->trigger_on_parse()
      ->type_name("ADDR=VALUE");
  app.add_option_function<std::string>(
         "--write-multi",
         [&writeTexts](const std::string& text) {
           writeTexts.emplace_back(RegisterWrite::Kind::Multiple, text);
         },
         "Write up to 123 values to the registers from ADDR on (command 210); repeatable; "
         "in site mode with DATA_ID: in front")
      ->trigger_on_parse()
      ->type_name("ADDR=V1,V2,...");
  app.add_option_function<std::string>(
         "--set",
         [&writeTexts](const std::string& text) { writeTexts.emplace_back(std::nullopt, text); },
         "Write a set-point by its data-view label in the view's units, e.g. "
         "空调联动温度=26.5; repeatable; in site mode with DATA_ID: in front")
      ->trigger_on_parse()
      ->type_name("LABEL=VALUE");
  app.add_flag("--force", o.force,
               "Let --write and --write-multi reach registers outside the set-points");
  // The dash is the one accepted value, so a file name is refused while parsing instead of being
  // taken for standard input.
  app.add_option("--commands", o.commandsPath,
                 "Read --set, --write and --write-multi commands from standard input (-), one "
                 "per line, while the rounds run")
      ->check(CLI::IsMember({"-"}))
      ->type_name("-");
  app.add_option("--history", o.historyPath,
                 "SQLite database (WAL mode) that keeps every record the plug-in stores; at "
                 "start the newest record of the data id is loaded back into the device")
      ->type_name("FILE");
  app.add_flag("--alarms", o.alarms,
               "Print one JSON line on standard output for each alarm raised or cleared and "
               "for each analog value reported (CheckAOReport)");
  app.add_option("--ao-settings", o.aoSettingsPath,
                 "JSON report settings for CheckAOReport: signal id to {absEnabled, absDelta, "
                 "pctEnabled, pctDelta, periodEnabled, periodMinutes}")
      ->type_name("FILE");
  app.add_option("--export", o.exportFormat,
                 "Write the records of --history FILE as csv or jsonl on standard output, decoded "
                 "by the plug-in, instead of polling")
      ->check(CLI::IsMember({"csv", "jsonl"}))
      ->type_name("FORMAT");
  // Both times are kept as typed; their form is not checked here.
  app.add_option("--from", o.from, "With --export: records stamped at or after T")->type_name("T");
  app.add_option("--to", o.to, "With --export: records stamped at or before T")->type_name("T");
  // CLI11 cuts the argument at the commas, so L1,L2 arrives as two entries in the typed order.
  app.add_option("--labels", o.labels, "With --export: only these view members, in this order")
      ->delimiter(',')
      ->type_name("L1,L2,...");

  // Held as text because its two halves go to separate fields, httpHost and httpPort, after
  // parsing.
  std::string http;
  app.add_option("--http", http,
                 "Serve the web console (pages, REST API, live events, /metrics) on ADDR:PORT; "
                 "port 0 takes a free one; an address beyond loopback needs --http-token-file")
      ->type_name("ADDR:PORT");
  app.add_option("--http-token-file", o.httpTokenFile,
                 "The console's token, the first line of FILE: every request then carries it "
                 "(bearer header, or the session the login page sets)")
      ->type_name("FILE");
  app.add_flag("--allow-writes", o.allowWrites,
               "Let the console write set-points (needs --http-token-file)");

  // CLI11 reports --help and --version as exceptions derived from ParseError. Their handlers must
  // stand before the ParseError one, or a request for help would come back as an error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    ParsedOptions parsed;
    parsed.status = ParsedOptions::Status::Help;
    // The exception itself carries no help text, so it is built from the app. It is not empty, as
    // it holds the description and the footer, so back() below is valid.
    parsed.text = app.help();
    if (parsed.text.back() != '\n') parsed.text += '\n';
    return parsed;
  } catch (const CLI::CallForVersion& e) {
    ParsedOptions parsed;
    parsed.status = ParsedOptions::Status::Help;
    // Here what() is the version string itself, as given to set_version_flag.
    parsed.text = std::string(e.what()) + '\n';
    return parsed;
  } catch (const CLI::ParseError& e) {
    return Error(e.what());
  }

  o.dataIdGiven = dataIdOption->count() > 0;
  // An export needs no line, so it has to return before the checks that demand --tcp, --rtu or
  // --site. That return also passes by the later default for pluginPath, which is why the default
  // is set in this branch as well.
  if (!o.exportFormat.empty()) {
    if (o.historyPath.empty()) return Error("--export reads the history: give --history FILE");
    if (!tcp.empty() || !rtu.empty() || !o.sitePath.empty() || !writeTexts.empty()) {
      return Error("--export reads the history only: leave out the lines and the writes");
    }
    if (o.pluginPath.empty()) o.pluginPath = defaultPlugin;
    ParsedOptions parsed;
    parsed.status = ParsedOptions::Status::Run;
    parsed.options = std::move(o);
    return parsed;
  }
  // Reached only without --export, so these three would have nothing to select from.
  if (!o.from.empty() || !o.to.empty() || !o.labels.empty()) {
    return Error("--from, --to and --labels go with --export");
  }
  if (o.watch && (o.view || o.viewRaw)) {
    return Error("--watch shows the view itself: leave out --view and --view-raw");
  }
  if (o.view && o.viewRaw) return Error("give --view or --view-raw, not both");
  if (o.watch && !o.sitePath.empty()) {
    return Error("--watch shows one board: give its line instead of --site");
  }
  // On a serial Modbus line address 0 is the broadcast address, which no board answers, so a poll
  // round could not get its response. The default is 1, so this applies only when 0 was typed.
  if (o.line.unit == 0 && !rtu.empty()) {
    return Error(
        "--unit 0 is the gateway itself, only with --tcp; a board on a serial line is 1 to 247");
  }
  if (!o.sitePath.empty()) {
    // app.count sees what was typed, so the defaults of --baud or --unit do not trip this. The
    // first match in the order of this list is reported, not the first on the command line: --unit
    // 3 --tcp h:502 names --tcp.
    for (const char* lineOption :
         {"--tcp", "--rtu", "--baud", "--parity", "--unit", "--timeout", "--data-id", "--settings",
          "--interval", "--pause", "--rs485", "--stop-bits"}) {
      if (app.count(lineOption) > 0) {
        return Error(std::string(lineOption) + ": in site mode the site file gives it");
      }
    }
  } else if (tcp.empty() == rtu.empty()) {
    // Equal emptiness means that neither or both were given. Past this point exactly one of the
    // two texts is filled, which the next branches rely on.
    return Error("give exactly one line: --tcp HOST:PORT or --rtu DEVICE, or --site FILE");
  } else if (!tcp.empty()) {
    o.line.kind = vhost::LineSettings::Kind::Tcp;
    if (!SplitHostPort(tcp, o.line)) return Error("--tcp: expected HOST:PORT, got '" + tcp + "'");
  } else {
    o.line.kind = vhost::LineSettings::Kind::Rtu;
    o.line.device = rtu;
    // libmodbus takes parity as N, E or O, which is the first letter of the word in upper case:
    // even, Even and EVEN all end as E.
    o.line.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parity[0])));
  }
  // In site mode a typed --timeout was refused above, so this stores the default there.
  o.line.timeoutMs = timeoutMs;
  if (o.pluginPath.empty()) o.pluginPath = defaultPlugin;
  if (!http.empty()) {
    o.http = true;
    // Has to come before the loopback test, which reads the httpHost filled here with its brackets
    // already gone: [::1]:8080 is judged as ::1.
    if (!SplitListenAddress(http, o.httpHost, o.httpPort)) {
      return Error("--http: expected ADDR:PORT, got '" + http + "'");
    }
    // An address other machines reach must not open the plant to them.
    if (!console::IsLoopbackHost(o.httpHost) && o.httpTokenFile.empty()) {
      return Error("--http " + http + " reaches beyond this machine: give --http-token-file");
    }
  } else if (!o.httpTokenFile.empty() || o.allowWrites) {
    // With both options given and no --http, the message names --allow-writes.
    return Error(std::string(o.allowWrites ? "--allow-writes" : "--http-token-file") +
                 " needs --http");
  }
  // A loopback address passes the check above without a token. Writes need one wherever the
  // console listens, so this is tested separately.
  if (o.allowWrites && o.httpTokenFile.empty()) {
    return Error("--allow-writes needs --http-token-file: a write must carry the token");
  }
  // Parsed this late because --force may stand after the writes it applies to. The first bad write
  // refuses the whole command line, so no run starts with part of its writes.
  for (const auto& [kind, text] : writeTexts) {
    std::string error;
    std::optional<RegisterWrite> write = ParseWriteCommand(kind, text, o.force, error);
    if (!write) return Error(error);
    o.writes.push_back(std::move(*write));
  }

  ParsedOptions parsed;
  parsed.status = ParsedOptions::Status::Run;
  parsed.options = std::move(o);
  return parsed;
}

std::string PluginBesideExecutable() {
  char path[PATH_MAX];
  // On Linux this link names the running program's file. readlink adds no terminating zero, so the
  // string is built from the returned length n. Keeping everything up to the last slash turns
  // /opt/v/ventaro-host into /opt/v/libventaro.so.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // Without a readable link the bare name is returned. dlopen looks for a name without a slash
  // along the library search path, not in a particular folder.
  if (n <= 0) return "libventaro.so";
  const std::string self(path, static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + "libventaro.so";
}

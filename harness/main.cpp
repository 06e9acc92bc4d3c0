// ventaro-host: the plug-in on real Modbus lines, without the site host. One
// board from the command line, or every board of a site file; either way a
// site of lines, each with its thread and its boards.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "access.hpp"
#include "alarm_monitor.hpp"
#include "ao_settings_file.hpp"
#include "command_input.hpp"
#include "configuration_report.hpp"
#include "console_host.hpp"
#include "console_server.hpp"
#include "console_setpoints.hpp"
#include "console_state.hpp"
#include "data_view.hpp"
#include "diag_tee.hpp"
#include "failure_hints.hpp"
#include "history_export.hpp"
#include "history_recorder.hpp"
#include "history_store.hpp"
#include "json_text.hpp"
#include "line_printer.hpp"
#include "local_time.hpp"
#include "options.hpp"
#include "output_redirect.hpp"
#include "plugin/definition_search.hpp"
#include "plugin_library.hpp"
#include "readable_view.hpp"
#include "record_stamp.hpp"
#include "register_write.hpp"
#include "router.hpp"
#include "settings_file.hpp"
#include "site.hpp"
#include "site_config.hpp"
#include "site_summary.hpp"
#include "stop_signal.hpp"
#include "trace_writer.hpp"
#include "vhost/device_hooks.hpp"
#include "vhost/host_call.hpp"
#include "vhost/libmodbus_transport.hpp"
#include "watch_screen.hpp"

namespace {

// A failure at start-up ends the run with its code at once. After the rounds,
// 8 (a board never read) goes before 6 (a write not acknowledged).
enum ExitCode {
  kExitOk = 0,
  kExitBadOptions = 2,
  kExitPluginNotLoaded = 3,
  kExitLineNotOpened = 4,
  kExitSettingsRefused = 5,
  kExitWriteNotAcknowledged = 6,
  kExitHistoryUnusable = 7,
  kExitNoRoundCompleted = 8,
};

// The screen's width when standard output is no terminal.
constexpr int kPlainScreenWidth = 120;

int Fail(int code, const std::string& reason) {
  std::fprintf(stderr, "ventaro-host: %s\n", reason.c_str());
  return code;
}

SiteConfig SingleBoardSite(const HarnessOptions& options) {
  SiteConfig site;
  site.historyPath = options.historyPath;
  LineConfig line;
  line.name = vhost::Describe(options.line);
  line.settings = options.line;
  BoardConfig board;
  board.dataId = options.dataId;
  board.unit = options.line.unit;
  board.settingsPath = options.settingsPath;
  board.intervalSeconds = options.intervalSeconds;
  line.boards.push_back(board);
  site.lines.push_back(line);
  return site;
}

// The host's side of one board: what it makes of the device's calls, and
// what the harness tells of its rounds.
struct BoardHost {
  vhost::ObserverFanOut observers;
  std::unique_ptr<HistoryRecorder> recorder;
  std::unique_ptr<AlarmMonitor> alarms;
  std::unique_ptr<WritePlan> writes;
  FailureHints hints;
  bool overrunTold = false;
};

int TerminalWidth(std::FILE* out) {
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kPlainScreenWidth;
}

// Summary lines without their "ventaro-host: " prefix, for the screen.
std::vector<std::string> ScreenLines(const std::string& text) {
  static const std::string kPrefix = "ventaro-host: ";
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    std::string line = text.substr(start, end - start);
    if (line.rfind(kPrefix, 0) == 0) line.erase(0, kPrefix.size());
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

int RunExport(const HarnessOptions& options) {
  ExportRequest request;
  request.historyPath = options.historyPath;
  request.format =
      options.exportFormat == "csv" ? ExportRequest::Format::Csv : ExportRequest::Format::Jsonl;
  if (options.dataIdGiven) request.dataId = options.dataId;
  std::string error;
  if (!options.from.empty() && !(request.from = ParseTimeBound(options.from, false, error))) {
    return Fail(kExitBadOptions, "--from " + error);
  }
  if (!options.to.empty() && !(request.to = ParseTimeBound(options.to, true, error))) {
    return Fail(kExitBadOptions, "--to " + error);
  }
  request.labels = options.labels;
  // Each record's reload makes the plug-in write its lines; an export keeps
  // them out of the way unless --diag asks for them.
  const std::unique_ptr<OutputRedirect> output =
      OutputRedirect::Install(options.diagPath.empty() ? "/dev/null" : options.diagPath, error);
  if (output == nullptr) return Fail(kExitBadOptions, error);
  const std::unique_ptr<PluginLibrary> plugin = PluginLibrary::Load(options.pluginPath, error);
  if (plugin == nullptr) return Fail(kExitPluginNotLoaded, error);
  if (!ExportHistory(request, *plugin, output->Out(), stderr, error)) {
    return Fail(error.rfind("--labels", 0) == 0 ? kExitBadOptions : kExitHistoryUnusable, error);
  }
  return kExitOk;
}

// Which board a write is for; false with a reason when it names none.
bool AssignWrites(const HarnessOptions& options, const SiteConfig& site,
                  std::map<std::uint32_t, std::vector<RegisterWrite>>& byBoard,
                  std::string& error) {
  std::vector<std::uint32_t> dataIds;
  for (const LineConfig& line : site.lines) {
    for (const BoardConfig& board : line.boards) dataIds.push_back(board.dataId);
  }
  for (const RegisterWrite& write : options.writes) {
    std::uint32_t dataId = dataIds.front();
    if (write.dataId) {
      dataId = *write.dataId;
      if (std::find(dataIds.begin(), dataIds.end(), dataId) == dataIds.end()) {
        error = "a write names data id " + std::to_string(dataId) + ", which no board has";
        return false;
      }
    } else if (dataIds.size() > 1) {
      error = "a write in site mode names its board: --write DATA_ID:ADDR=VALUE";
      return false;
    }
    byBoard[dataId].push_back(write);
  }
  return true;
}

// A stop before the line threads start ends the harness at once and as a
// success: start-up can block for good (a definition file that is a FIFO, a
// file on a dead mount), and no round has run that could have failed or that
// a summary would tell of. Only async-signal-safe _exit is called.
void EndStartUpOnStop() {
  struct sigaction action {};
  action.sa_handler = [](int) { _exit(kExitOk); };
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedOptions parsed = ParseOptions(argc, argv, PluginBesideExecutable());
  if (parsed.status == ParsedOptions::Status::Help) {
    std::fputs(parsed.text.c_str(), stdout);
    return kExitOk;
  }
  if (parsed.status == ParsedOptions::Status::Error) return Fail(kExitBadOptions, parsed.text);
  const HarnessOptions& options = parsed.options;
  if (!options.exportFormat.empty()) return RunExport(options);
  EndStartUpOnStop();

  std::string error;
  SiteConfig config;
  if (options.sitePath.empty()) {
    config = SingleBoardSite(options);
  } else {
    if (!ReadSiteFile(options.sitePath, config, error)) return Fail(kExitBadOptions, error);
    if (!options.historyPath.empty()) config.historyPath = options.historyPath;
  }
  std::map<std::uint32_t, std::vector<RegisterWrite>> writesByBoard;
  if (!AssignWrites(options, config, writesByBoard, error)) return Fail(kExitBadOptions, error);

  const std::unique_ptr<OutputRedirect> output = OutputRedirect::Install(options.diagPath, error);
  if (output == nullptr) return Fail(kExitBadOptions, error);
  LinePrinter out(output->Out());
  LinePrinter messages(stderr);

  AoSettingMap aoSettings;
  if (!options.aoSettingsPath.empty() &&
      !ReadAoSettingsFile(options.aoSettingsPath, aoSettings, error)) {
    return Fail(kExitBadOptions, error);
  }
  std::unique_ptr<HistoryStore> history;
  if (!config.historyPath.empty()) {
    history = HistoryStore::Open(config.historyPath, error);
    if (history == nullptr) return Fail(kExitHistoryUnusable, error);
  }
  std::unique_ptr<TraceWriter> trace;
  if (!options.tracePath.empty()) {
    trace = TraceWriter::Open(options.tracePath, error);
    if (trace == nullptr) return Fail(kExitBadOptions, error);
  }
  const std::unique_ptr<PluginLibrary> plugin = PluginLibrary::Load(options.pluginPath, error);
  if (plugin == nullptr) return Fail(kExitPluginNotLoaded, error);

  // The live screen of --watch, for the one board of the command line.
  std::unique_ptr<WatchScreen> screen;
  if (options.watch) {
    screen = std::make_unique<WatchScreen>(vhost::Describe(options.line) + " unit " +
                                           std::to_string(options.line.unit));
  }
  const bool ansi = screen != nullptr && isatty(fileno(output->Out())) == 1;

  // The console's side, declared before the boards so that it outlives
  // their line threads' hooks.
  console::ConsoleState consoleState;
  std::unique_ptr<DiagTee> diagTee;
  std::unique_ptr<ConsoleHost> consoleHost;
  std::string consoleToken;
  if (options.http) {
    if (!options.httpTokenFile.empty() &&
        !console::ReadTokenFile(options.httpTokenFile, consoleToken, error)) {
      return Fail(kExitBadOptions, error);
    }
    diagTee =
        std::make_unique<DiagTee>([&consoleState](std::uint32_t dataId, const std::string& line) {
          consoleState.AddDiagLine({static_cast<std::int64_t>(std::time(nullptr)), dataId, line});
        });
    consoleHost =
        std::make_unique<ConsoleHost>(consoleState, config.historyPath, ConsoleSetpoints(),
                                      [&out](Board& board, const std::string& text) {
                                        out.Print(WithMembers(board.Origin(), text));
                                      });
  }

  // Declared after the plug-in and the host sides, so the devices go first.
  std::vector<std::unique_ptr<BoardHost>> hosts;
  Site site;
  for (const LineConfig& lineConfig : config.lines) {
    Line& line = site.Add(std::make_unique<Line>(
        lineConfig.name, vhost::Describe(lineConfig.settings),
        std::make_unique<vhost::LibmodbusTransport>(lineConfig.settings), messages));
    for (const BoardConfig& boardConfig : lineConfig.boards) {
      std::unique_ptr<SPModbus> device = plugin->CreateModbusDevice(error);
      if (device == nullptr) return Fail(kExitPluginNotLoaded, error);
      Board& board =
          line.Add(std::make_unique<Board>(boardConfig, lineConfig.name, std::move(device)));
      if (config.fromSiteFile) {
        board.SetOrigin({{"data_id", std::to_string(boardConfig.dataId)},
                         {"line", JsonString(lineConfig.name)}});
        board.SetTag(lineConfig.name + "/" + std::to_string(boardConfig.dataId) + ": ");
      }
      auto& host = *hosts.emplace_back(std::make_unique<BoardHost>());
      // The history sees each call before the trace does: a record is
      // committed before its SaveDeviceHistory line is written, so a host
      // killed between the two leaves a database with every round its trace
      // shows as stored.
      if (history != nullptr) {
        host.recorder = std::make_unique<HistoryRecorder>(*history, boardConfig.dataId, stderr);
        host.observers.Add(host.recorder.get());
      }
      if (trace != nullptr) host.observers.Add(&trace->ForBoard(board.Origin()));
      if (options.alarms) {
        host.alarms = std::make_unique<AlarmMonitor>(out, board.Origin());
        host.observers.Add(host.alarms.get());
      }
      host.writes = std::make_unique<WritePlan>(writesByBoard[boardConfig.dataId]);

      if (consoleHost != nullptr && !consoleHost->Attach(board, line, host.observers, error)) {
        return Fail(kExitHistoryUnusable, error);
      }

      const Board::Driving driving(board);
      SPModbus& dev = board.Device();
      vhost::AssignDataId(dev, boardConfig.dataId);
      vhost::SetHostObserver(dev, &host.observers);
      vhost::SetLine(dev, &line.Transport());
      Json::Value settings;
      if (!ReadSettingsFile(boardConfig.settingsPath, settings, error)) {
        return Fail(kExitBadOptions, board.Tag() + error);
      }
      try {
        dev.InitSetting(settings);
      } catch (...) {
        const std::string definition =
            FindDefinitionFile(std::to_string(boardConfig.dataId), dev.DeviceType());
        return Fail(kExitSettingsRefused,
                    board.Tag() + DescribeInitSettingFailure(std::current_exception(),
                                                             boardConfig.settingsPath, definition));
      }
      const ConfigurationReport configuration =
          DescribeConfiguration(settings, boardConfig.dataId, dev.DeviceType(), options.alarms);
      if (host.alarms != nullptr) host.alarms->SetSignalLabels(configuration.labelsBySignalId);
      messages.Print("ventaro-host: " + board.Tag() + configuration.summary);
      for (const std::string& warning : configuration.warnings) {
        messages.Print("ventaro-host: " + board.Tag() + warning);
      }
      if (screen != nullptr) {
        screen->AddNote(configuration.summary);
        for (const std::string& warning : configuration.warnings) screen->AddNote(warning);
      }
      // The host fills the report settings; the device only reads and updates them.
      dev.aoSettingMap_ = aoSettings;
    }
  }

  // A site whose every line is absent has nothing to poll; a site with one
  // line down runs the others and retries it.
  std::size_t open = 0;
  for (const auto& line : site.Lines()) {
    if (line->OpenFirst(error)) {
      ++open;
    } else {
      messages.Print("ventaro-host: " + (config.fromSiteFile
                                             ? "line " + line->Name() + ": " + error +
                                                   "; retried at its boards' "
                                                   "intervals"
                                             : error));
    }
  }
  if (open == 0) return kExitLineNotOpened;

  std::vector<std::uint32_t> dataIds;
  for (const Board* board : site.Boards()) dataIds.push_back(board->Config().dataId);
  std::unique_ptr<CommandInput> commands;

  for (std::size_t i = 0; i < hosts.size(); ++i) {
    Board& board = *site.Boards()[i];
    BoardHost& host = *hosts[i];
    {
      const Board::Driving driving(board);
      if (host.recorder != nullptr) {
        AlarmMonitor* alarms = host.alarms.get();
        const bool loaded = host.recorder->LoadNewestInto(
            board.Device(), error, [alarms](const HistoryStore::Entry& entry) {
              if (alarms != nullptr) alarms->BeginHistoryLoad(RecordStampTime(entry.record));
            });
        if (alarms != nullptr) alarms->EndHistoryLoad();
        if (!loaded) return Fail(kExitHistoryUnusable, error);
      }
      if (consoleHost != nullptr) consoleHost->PublishInitial(board);
    }
    board.AfterEachRound([&messages, &host, &screen](Board& b, const RoundReport& report) {
      if (screen == nullptr) messages.Print(StatusLine(report, b.Tag()));
      // A round left for a command tells nothing of the board or the line.
      if (report.abandoned) return;
      if (const std::optional<std::string> hint = host.hints.After(report)) {
        messages.Print("ventaro-host: " + b.Tag() + *hint);
        if (screen != nullptr) screen->AddNote(*hint);
      }
      const double interval = b.Config().intervalSeconds;
      if (!host.overrunTold && interval > 0 && report.duration.count() > interval) {
        host.overrunTold = true;
        char text[160];
        std::snprintf(text, sizeof text,
                      "round %d took %.3f s, longer than --interval %g s: the next round follows "
                      "at once (told once)",
                      report.number, report.duration.count(), interval);
        messages.Print("ventaro-host: " + b.Tag() + text);
        if (screen != nullptr) screen->AddNote(text);
      }
      if (host.alarms != nullptr) host.alarms->AfterRound(report.completed, report.reason);
    });
    // After a completed round: the view lines, the set-points read back, and
    // the writes waiting (the command line's after the first such round,
    // typed ones as they come) queued on the board, which is idle now, so
    // they run before its next round.
    board.AfterCompletedRound([&out, &messages, &host, &commands, &screen, &options](
                                  Board& b, const RoundReport&) {
      const std::string time = IsoLocalTimeNow();
      const std::vector<LineMember> members = Timed(time, b.Origin());
      const std::optional<std::string> text = FetchViewText(b.Device());
      Json::Value view;
      std::string problem;
      if (text && !ParseViewText(*text, view, problem)) {
        messages.Print("ventaro-host: " + b.Tag() + problem);
      }
      if (options.viewRaw) out.Print(ViewLine(members, ViewValueText(text)));
      if (options.view) out.Print(ViewLine(members, ReadableJson(view)));
      if (screen != nullptr) screen->Update(view, time);
      for (const std::string& line : host.writes->ReadBack(view)) {
        out.Print(WithMembers(members, line));
      }
      if (commands != nullptr) {
        for (RegisterWrite& write : commands->Take(b.Config().dataId)) {
          host.writes->Add(std::move(write));
        }
      }
      if (!host.writes->HasPending()) return;
      b.Enqueue({true, [&host, &out](Board& target, vhost::ModbusTransport& line) {
                   for (const std::string& text : host.writes->SendPending(target.Device(), line)) {
                     out.Print(WithMembers(Timed(IsoLocalTimeNow(), target.Origin()), text));
                   }
                 }});
    });
    if (screen != nullptr) {
      // Drawn once a round is through: a completed round after its view is in.
      const auto draw = [&screen, &output, ansi](Board& b, const RoundReport& report) {
        screen->SetStatus(StatusLine(report).substr(std::string("ventaro-host: ").size()),
                          ScreenLines(b.Summary().Text()));
        std::FILE* screenOut = output->Out();
        const std::string frame = screen->Render(ansi, TerminalWidth(screenOut));
        std::fputs(frame.c_str(), screenOut);
        if (!ansi) std::fputc('\n', screenOut);
        std::fflush(screenOut);
      };
      board.AfterEachRound([draw](Board& b, const RoundReport& report) {
        if (!report.completed) draw(b, report);
      });
      board.AfterCompletedRound(draw);
    }
  }

  // Only now, right before the line threads start, so that they inherit the
  // blocked stop signals. Until here a stop ends the harness at once (see
  // EndStartUpOnStop).
  StopSignal stop;
  // Its reader thread, like the lines', inherits the blocked stop signals.
  if (options.commandsPath == "-") {
    commands = std::make_unique<CommandInput>(STDIN_FILENO, options.force, dataIds, messages);
  }
  // After the stop signals are blocked: the console's threads inherit that,
  // so a stop reaches the host's own wait and not a server thread.
  console::Access consoleAccess(consoleToken, options.allowWrites);
  std::unique_ptr<console::Router> consoleRouter;
  std::unique_ptr<console::ConsoleServer> consoleServer;
  if (consoleHost != nullptr) {
    consoleRouter = std::make_unique<console::Router>(consoleState, *consoleHost, consoleAccess);
    consoleServer = console::ConsoleServer::Start(*consoleRouter, consoleState, options.httpHost,
                                                  options.httpPort, error);
    if (consoleServer == nullptr) return Fail(kExitBadOptions, error);
    messages.Print("ventaro-host: console on " +
                   console::ConsoleAddress(options.httpHost, consoleServer->Port()) +
                   (consoleToken.empty() ? "" : " (token required)") +
                   (consoleAccess.WritesAllowed() ? ", set-points allowed" : ""));
  }

  site.Start(options.rounds);
  stop.WaitOr(site.FinishedFd());
  if (consoleServer != nullptr) consoleServer->Stop();
  site.StopAndJoin();
  commands.reset();

  bool allAcknowledged = true;
  std::size_t acknowledged = 0;
  std::size_t asked = 0;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    const Board& board = *site.Boards()[i];
    WritePlan& writes = *hosts[i]->writes;
    for (const std::string& text : writes.UnsentLines()) {
      out.Print(WithMembers(Timed(IsoLocalTimeNow(), board.Origin()), text));
    }
    allAcknowledged = allAcknowledged && writes.AllAcknowledged();
    acknowledged += writes.AcknowledgedCount();
    asked += writes.Count();
  }
  if (config.fromSiteFile) {
    std::fputs(SiteSummaryText(site).c_str(), stderr);
  } else {
    std::fputs(site.Boards().front()->Summary().Text().c_str(), stderr);
  }
  if (history != nullptr) {
    int stored = 0;
    int failed = 0;
    for (const auto& host : hosts) {
      stored += host->recorder->Stored();
      failed += host->recorder->Failed();
    }
    std::fputs(HistorySummaryLine(stored, failed).c_str(), stderr);
  }
  if (asked > 0) {
    std::fprintf(stderr,
                 "ventaro-host: writes: %zu acknowledged, %zu not acknowledged as expected\n",
                 acknowledged, asked - acknowledged);
  }
  // Stopped before any round was tried: nothing failed.
  int roundsRun = 0;
  bool neverRead = false;
  for (const Board* board : site.Boards()) {
    const int rounds = board->Summary().Completed() + board->Summary().Failed();
    roundsRun += rounds;
    if (rounds > 0 && board->Summary().Completed() == 0) {
      neverRead = true;
      messages.Print("ventaro-host: " + board->Tag() +
                     "no round completed: the board was never read");
    }
  }
  if (roundsRun == 0) return kExitOk;
  if (neverRead) return kExitNoRoundCompleted;
  return allAcknowledged ? kExitOk : kExitWriteNotAcknowledged;
}

// ventaro-host: the plug-in on real Modbus lines, without the site host. One
// board from the command line, or every board of a site file; either way a
// site of lines, each with its thread and its boards.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alarm_monitor.hpp"
#include "ao_settings_file.hpp"
#include "data_view.hpp"
#include "history_recorder.hpp"
#include "history_store.hpp"
#include "json_text.hpp"
#include "line_printer.hpp"
#include "options.hpp"
#include "output_redirect.hpp"
#include "plugin/definition_search.hpp"
#include "plugin_library.hpp"
#include "register_write.hpp"
#include "settings_file.hpp"
#include "site.hpp"
#include "site_config.hpp"
#include "site_summary.hpp"
#include "stop_signal.hpp"
#include "trace_writer.hpp"
#include "vhost/host_call.hpp"
#include "vhost/libmodbus_transport.hpp"

namespace {

enum ExitCode {
  kExitOk = 0,
  kExitBadOptions = 2,
  kExitPluginNotLoaded = 3,
  kExitLineNotOpened = 4,
  kExitSettingsRefused = 5,
  kExitWriteNotAcknowledged = 6,
  kExitHistoryUnusable = 7,
};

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

// The host's side of one board: what it makes of the device's calls.
struct BoardHost {
  vhost::ObserverFanOut observers;
  std::unique_ptr<HistoryRecorder> recorder;
  std::unique_ptr<AlarmMonitor> alarms;
  std::unique_ptr<WritePlan> writes;
};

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

}  // namespace

int main(int argc, char** argv) {
  const ParsedOptions parsed = ParseOptions(argc, argv, PluginBesideExecutable());
  if (parsed.status == ParsedOptions::Status::Help) {
    std::fputs(parsed.text.c_str(), stdout);
    return kExitOk;
  }
  if (parsed.status == ParsedOptions::Status::Error) return Fail(kExitBadOptions, parsed.text);
  const HarnessOptions& options = parsed.options;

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

      SPModbus& dev = board.Device();
      dev.SetDataId(boardConfig.dataId);
      dev.SetHostObserver(&host.observers);
      dev.SetLine(&line.Transport());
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

  for (std::size_t i = 0; i < hosts.size(); ++i) {
    Board& board = *site.Boards()[i];
    BoardHost& host = *hosts[i];
    if (host.recorder != nullptr && !host.recorder->LoadNewestInto(board.Device(), error)) {
      return Fail(kExitHistoryUnusable, error);
    }
    board.AfterEachRound([&messages](Board& b, const RoundReport& report) {
      messages.Print(StatusLine(report, b.Tag()));
    });
    if (options.view) {
      board.AfterCompletedRound([&out, &messages](Board& b, const RoundReport&) {
        std::string problem;
        out.Print(ViewLine(b.Origin(), FetchDataView(b.Device(), problem)));
        if (!problem.empty()) messages.Print("ventaro-host: " + b.Tag() + problem);
      });
    }
    // The command line's writes go to the board's queue after its first
    // completed round: the device then has valid data.
    board.AfterCompletedRound([&host, &out, queued = false](Board& b, const RoundReport&) mutable {
      if (queued || host.writes->Empty()) return;
      queued = true;
      b.Enqueue({true, [&host, &out](Board& target, vhost::ModbusTransport& line) {
                   for (const std::string& text : host.writes->SendOnce(target.Device(), line)) {
                     out.Print(WithMembers(target.Origin(), text));
                   }
                 }});
    });
  }

  // Only now, right before the line threads start, so that they inherit the
  // blocked stop signals. Until here a stop ends the harness at once by the
  // signal's default action: start-up can block for good (a definition file
  // that is a FIFO, a file on a dead mount) and no round has run that a
  // summary would tell of.
  StopSignal stop;
  site.Start(options.rounds);
  stop.WaitOr(site.FinishedFd());
  site.StopAndJoin();

  bool allAcknowledged = true;
  std::size_t acknowledged = 0;
  std::size_t asked = 0;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    const Board& board = *site.Boards()[i];
    const WritePlan& writes = *hosts[i]->writes;
    for (const std::string& text : writes.UnsentLines()) {
      out.Print(WithMembers(board.Origin(), text));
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
  return allAcknowledged ? kExitOk : kExitWriteNotAcknowledged;
}

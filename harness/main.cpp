// ventaro-host: the plug-in on a real Modbus line, without the site host.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "alarm_monitor.hpp"
#include "ao_settings_file.hpp"
#include "data_view.hpp"
#include "history_recorder.hpp"
#include "history_store.hpp"
#include "options.hpp"
#include "output_redirect.hpp"
#include "plugin_library.hpp"
#include "register_write.hpp"
#include "round_loop.hpp"
#include "round_summary.hpp"
#include "settings_file.hpp"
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

void PrintLine(std::FILE* out, const std::string& line) {
  std::fputs(line.c_str(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

}  // namespace

int main(int argc, char** argv) {
  // First, so that a stop asked for during start-up waits for the loop.
  StopSignal stop;

  const ParsedOptions parsed = ParseOptions(argc, argv, PluginBesideExecutable());
  if (parsed.status == ParsedOptions::Status::Help) {
    std::fputs(parsed.text.c_str(), stdout);
    return kExitOk;
  }
  if (parsed.status == ParsedOptions::Status::Error) return Fail(kExitBadOptions, parsed.text);
  const HarnessOptions& options = parsed.options;

  std::string error;
  const std::unique_ptr<OutputRedirect> output = OutputRedirect::Install(options.diagPath, error);
  if (output == nullptr) return Fail(kExitBadOptions, error);

  Json::Value settings;
  if (!ReadSettingsFile(options.settingsPath, settings, error)) {
    return Fail(kExitBadOptions, error);
  }
  AoSettingMap aoSettings;
  if (!options.aoSettingsPath.empty() &&
      !ReadAoSettingsFile(options.aoSettingsPath, aoSettings, error)) {
    return Fail(kExitBadOptions, error);
  }

  vhost::ObserverFanOut observers;
  std::unique_ptr<TraceWriter> trace;
  if (!options.tracePath.empty()) {
    trace = TraceWriter::Open(options.tracePath, error);
    if (trace == nullptr) return Fail(kExitBadOptions, error);
    observers.Add(trace.get());
  }
  std::unique_ptr<HistoryStore> history;
  std::unique_ptr<HistoryRecorder> recorder;
  if (!options.historyPath.empty()) {
    history = HistoryStore::Open(options.historyPath, error);
    if (history == nullptr) return Fail(kExitHistoryUnusable, error);
    recorder = std::make_unique<HistoryRecorder>(*history, options.dataId, stderr);
    observers.Add(recorder.get());
  }
  std::unique_ptr<AlarmMonitor> alarms;
  if (options.alarms) {
    alarms = std::make_unique<AlarmMonitor>(output->Out());
    observers.Add(alarms.get());
  }

  const std::unique_ptr<PluginLibrary> plugin = PluginLibrary::Load(options.pluginPath, error);
  if (plugin == nullptr) return Fail(kExitPluginNotLoaded, error);
  vhost::LibmodbusTransport line(options.line);
  const std::unique_ptr<SPModbus> device = plugin->CreateModbusDevice(error);
  if (device == nullptr) return Fail(kExitPluginNotLoaded, error);

  device->SetDataId(options.dataId);
  device->SetHostObserver(&observers);
  device->SetLine(&line);
  try {
    device->InitSetting(settings);
  } catch (...) {
    return Fail(kExitSettingsRefused,
                DescribeInitSettingFailure(std::current_exception(), options.settingsPath));
  }
  // The host fills the report settings; the device only reads and updates them.
  device->aoSettingMap_ = std::move(aoSettings);
  if (!line.Open()) {
    return Fail(kExitLineNotOpened,
                "cannot open line " + vhost::Describe(options.line) + ": " + line.OpenError());
  }
  if (recorder != nullptr && !recorder->LoadNewestInto(*device, error)) {
    return Fail(kExitHistoryUnusable, error);
  }

  RoundLoop loop(*device, line);
  RoundSummary summary;
  loop.AfterEachRound([&summary](const RoundReport& report) {
    summary.Add(report);
    PrintLine(stderr, StatusLine(report));
  });
  if (options.view) {
    loop.AfterCompletedRound([&device, &output](const RoundReport&) {
      std::string problem;
      PrintLine(output->Out(), FetchDataView(*device, problem));
      if (!problem.empty()) PrintLine(stderr, "ventaro-host: " + problem);
    });
  }
  WritePlan writes(options.writes);
  loop.AfterCompletedRound([&writes, &device, &line, &output](const RoundReport&) {
    for (const std::string& text : writes.SendOnce(*device, line)) PrintLine(output->Out(), text);
  });
  loop.Run(RoundSchedule{options.rounds, std::chrono::duration<double>(options.intervalSeconds)},
           stop);
  for (const std::string& text : writes.UnsentLines()) PrintLine(output->Out(), text);
  std::fputs(summary.Text().c_str(), stderr);
  if (recorder != nullptr) std::fputs(recorder->SummaryLine().c_str(), stderr);
  if (!writes.SummaryLine().empty()) PrintLine(stderr, writes.SummaryLine());
  return writes.AllAcknowledged() ? kExitOk : kExitWriteNotAcknowledged;
}

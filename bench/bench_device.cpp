/*
 * Builds configured devices for the benchmarks and drives their poll rounds from memory. The
 * makers configure through InitSetting, mode 1 from a definition file written to a temporary
 * directory and mode 5 from generated JSON, and throw when too little was loaded, so a clearly
 * incomplete device is not measured. RunRound then answers the device's queued reads from a
 * register image such as the one BoardRegisters gives.
 */
#include "bench_device.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "alarm/threshold_signal_id.hpp"
#include "board_defaults.hpp"
#include "scratch_dir.hpp"
#include "vhost/device_hooks.hpp"

namespace bench {
namespace {

// Four limits of one signal: upper, second upper, lower, second lower, each
// with its recovery value, on the board's own scale.
struct ThresholdSignal {
  const char* label;
  const char* id;
  std::array<const char*, 8> limits;  // value, recover per table
};

// Against the default board (18.6 °C outside, 25.3 °C inside, 12 Pa, PM2.5
// 35): the indoor temperature's first upper limit and the pressure's first
// lower limit stand, everything else is quiet.
constexpr std::array<ThresholdSignal, 12> kThresholdSignals{{
    {"室外温度", "T00300000001", {"45", "43", "50", "48", "-25", "-23", "-30", "-28"}},
    {"室外湿度", "T00300000002", {"95", "90", "98", "96", "5", "8", "2", "4"}},
    {"湿球温度", "T00300000003", {"35", "33", "40", "38", "-20", "-18", "-30", "-28"}},
    {"室内最高温度", "T00300000004", {"25", "23", "35", "33", "10", "12", "5", "7"}},
    {"室内最高湿度", "T00300000005", {"80", "75", "90", "85", "10", "15", "5", "8"}},
    {"机房微压差", "T00300000016", {"50", "45", "80", "70", "15", "18", "0", "3"}},
    {"PM2.5 实测浓度", "T00300000018", {"75", "60", "150", "120", "-1", "0", "-2", "-1"}},
    {"空调联动温度", "T00300000019", {"32", "31", "35", "34", "20", "21", "15", "16"}},
    {"停机温度", "T00300000023", {"40", "39", "45", "44", "25", "26", "20", "21"}},
    {"高温告警温度", "T00300000027", {"42", "41", "45", "44", "30", "31", "25", "26"}},
    {"电表1有功功率", "T00300000046", {"900", "850", "1200", "1100", "1", "2", "0", "1"}},
    {"电表1A相电流", "T00300000047", {"20", "18", "30", "28", "0.5", "1", "0.1", "0.2"}},
}};

constexpr std::array<const char*, 4> kLimitPrefixes{{"Up", "Up2", "Low", "Low2"}};

Json::Value Mode5Settings() {
  Json::Value settings;
  settings["appSetting"]["b_mode"] = "5";
  Json::Value& thresholds = settings["thresholdSetting"];
  int n = 0;
  for (const ThresholdSignal& signal : kThresholdSignals) {
    Json::Value& member = thresholds["signal" + std::to_string(++n)];
    member["ID"] = signal.id;
    member["SignalName"] = signal.label;
    for (std::size_t t = 0; t < kLimitPrefixes.size(); ++t) {
      const std::string prefix = kLimitPrefixes[t];
      // Pair t sits at 2t and 2t + 1: for t = 1 the first signal gets Up2Value "50" and
      // Up2ReconverValue "48".
      member[prefix + "Value"] = signal.limits[2 * t];
      member[prefix + "ReconverValue"] = signal.limits[2 * t + 1];
      // Levels run 1, 2, 3 and then 1 again for Low2, as text like the limits.
      member[prefix + "AlarmLevel"] = std::to_string(t % 3 + 1);
    }
  }
  return settings;
}

}  // namespace

// Registers without a default row stay 0. Each row.reg must be below kBoardRegisters, since the
// index is not checked.
std::vector<std::uint16_t> BoardRegisters() {
  std::vector<std::uint16_t> registers(kBoardRegisters, 0);
  for (const DefaultRegister& row : kDefaultRegisters) {
    registers[static_cast<std::size_t>(row.reg)] = row.value;
  }
  return registers;
}

std::unique_ptr<ventaro> MakeMode1Device() {
  return MakeMode1Device(std::numeric_limits<std::size_t>::max());
}

std::unique_ptr<ventaro> MakeMode1Device(std::size_t signals) {
  const ScratchDir site("bench");
  // Declared after site so that it is destroyed first: the working directory is restored before
  // the scratch directory is removed. Both last until InitSetting has run.
  const InDirectory inSite(site.Path());
  const std::filesystem::path ini = std::filesystem::path(site.Path()) / "ini";
  std::filesystem::create_directory(ini);
  const YAML::Node shipped = YAML::LoadFile(VENTARO_EXAMPLES_DIR "/ini/ventaro.yaml");
  YAML::Node definitions;
  for (const auto& signal : shipped["AI"]) {
    // Tested before adding, so 30 keeps the first 30 entries and 0 keeps none.
    if (definitions["AI"].size() == signals) break;
    definitions["AI"][signal.first] = signal.second;
  }
  definitions["ALARM"] = shipped["ALARM"];
  YAML::Emitter text;
  text << definitions;
  // The temporary stream closes at the end of the statement, so the file is complete before
  // InitSetting.
  std::ofstream(ini / "ventaro.yaml") << text.c_str() << '\n';

  auto device = std::make_unique<ventaro>();
  vhost::AssignDataId(*device, 1);
  Json::Value settings;
  settings["appSetting"]["b_mode"] = "1";
  device->InitSetting(settings);
  const std::size_t loaded = device->aiSignalMap_.size();
  // A request beyond the shipped entries expects them all; the expected alarm count does not
  // depend on the cut.
  if (loaded != std::min<std::size_t>(signals, shipped["AI"].size()) ||
      device->alarmSignalIdMap_.size() != 28) {
    throw std::runtime_error("the definition file did not load");
  }
  return device;
}

std::unique_ptr<ventaro> MakeMode5Device() {
  auto device = std::make_unique<ventaro>();
  vhost::AssignDataId(*device, 1);
  device->InitSetting(Mode5Settings());
  for (const ThresholdTable* table : {&device->upThresholdMap_, &device->up2ThresholdMap_,
                                      &device->lowThresholdMap_, &device->low2ThresholdMap_}) {
    if (table->size() < 10) throw std::runtime_error("a threshold table did not load");
  }
  return device;
}

void AddHostReportRules(ventaro& device) {
  QZNVDevice::BAOSetting rule;
  rule.absEnabled = true;
  rule.absDelta = 0.5F;
  rule.periodEnabled = true;
  rule.periodMinutes = 15;
  for (const auto& [label, signal] : device.aiSignalMap_) {
    // Where ThresholdSignalId yields no derived id, the rule is filed under the signal's own id.
    device.aoSettingMap_[ThresholdSignalId(signal.first).value_or(signal.first)] = rule;
  }
}

void RunRound(ventaro& device, const std::vector<std::uint16_t>& board) {
  device.RefreshStatus();
  while (std::optional<vhost::ModbusRequest> request = vhost::TakeRequest(device)) {
    // An answer lands at the start of rxRegs_ whatever its address; address plus count must stay
    // within board.
    std::copy_n(board.begin() + request->address, request->count, std::begin(device.rxRegs_));
    // The length is in bytes, two per register: a read of 10 registers passes 20. A result of 0
    // ends the round; running out of requests first is the failure below.
    if (device.process_payload(device.tab_, static_cast<unsigned>(2 * request->count)) == 0) {
      return;
    }
  }
  throw std::runtime_error("the poll round did not complete");
}

QuietStdout::QuietStdout() {
  // Text buffered earlier must leave before descriptor 1 changes, or it would be lost in
  // /dev/null.
  std::cout.flush();
  std::fflush(stdout);
  saved_ = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ < 0 || null < 0) throw std::runtime_error("cannot silence standard output");
  dup2(null, STDOUT_FILENO);
  close(null);
}

QuietStdout::~QuietStdout() {
  // Flushed while descriptor 1 still points at /dev/null, so leftover text does not surface after
  // the restore.
  std::cout.flush();
  std::fflush(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
}

}  // namespace bench

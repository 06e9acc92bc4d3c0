#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "plugin/ventaro.hpp"

namespace bench {

// The simulator's running board in auto mode, as one register image.
std::vector<std::uint16_t> BoardRegisters();

// A device configured as a site configures it, through InitSetting:
// mode 1 finds the shipped definition file (every numeric member of the
// view, all 28 alarm ids) in ./ini/ of a scratch working directory, or that
// file cut to its first signals; mode 5 gets four threshold tables of 12
// signals each, a few of them in alarm on the default board.
std::unique_ptr<ventaro> MakeMode1Device();
std::unique_ptr<ventaro> MakeMode1Device(std::size_t signals);
std::unique_ptr<ventaro> MakeMode5Device();

// The host's report rules for a mode-1 device: one rule under the derived id
// of every analog signal, as the host fills aoSettingMap_ from its own
// configuration.
void AddHostReportRules(ventaro& device);

// One poll round with the board answering each read at once: RefreshStatus,
// then every queued read straight into rxRegs_ and process_payload, as the
// host's master hands answers over.
void RunRound(ventaro& device, const std::vector<std::uint16_t>& board);

// Standard output goes to /dev/null while the object lives: the plug-in's
// diagnostic lines are still written and flushed, only nobody reads them.
class QuietStdout {
 public:
  QuietStdout();
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace bench

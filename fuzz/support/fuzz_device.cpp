/*
 * Sets up the device a fuzz run drives and turns input bytes into its settings, command codes and
 * records. A FuzzDevice puts the shared clock back to its start and makes it the plug-in's time
 * source until it is destroyed. ConfigureChecks() then fills the maps of one mode under labels
 * taken largely from ReferenceView(), which is built once per process from StoredRecord().
 */
#include "support/fuzz_device.hpp"

#include <array>
#include <vector>

#include "alarm/threshold_signal_id.hpp"
#include "plugin/command_codes.hpp"
#include "plugin/device_clock.hpp"
#include "plugin/interface_mode.hpp"

namespace {

// Interface modes that select checks, and one that selects nothing.
constexpr std::array<std::int32_t, 4> kModes{
    {kModeDefinitionFile, kModeThresholdIds, kModeThresholdTables, 0}};

constexpr std::array<int, 6> kDeviceCodes{{kCodeWriteSingle, kCodeWriteMultiple, kCodeJsonCommand,
                                           kCodeJsonSignalCommand, kCodeViewText,
                                           kCodeViewPointer}};

// Labels a site could name besides those of the view: a nested object, the
// update time and one the view never has.
constexpr std::array<const char*, 3> kOtherLabels{{"AlertArray", "更新时间", "无此信号"}};

constexpr std::size_t kMaxPicks = 8;

// The labels of a built view, its alarm flags' included, and the others.
const std::vector<std::string>& Labels() {
  static const std::vector<std::string> labels = [] {
    std::vector<std::string> names(kOtherLabels.begin(), kOtherLabels.end());
    const Json::Value& view = ReferenceView();
    for (const std::string& name : view.getMemberNames()) names.push_back(name);
    for (const std::string& name : view["AlertArray"].getMemberNames()) names.push_back(name);
    return names;
  }();
  return labels;
}

// Reads the same 21 bytes whatever the flags say, so a disabled criterion does not shift what
// follows. A first byte of 5 sets absEnabled and periodEnabled but not pctEnabled.
QZNVDevice::BAOSetting ReportRule(FuzzInput& input) {
  const std::uint8_t enabled = input.Byte();
  QZNVDevice::BAOSetting rule;
  rule.absEnabled = (enabled & 1) != 0;
  rule.absDelta = input.Take<float>();
  rule.pctEnabled = (enabled & 2) != 0;
  rule.pctDelta = input.Take<float>();
  rule.periodEnabled = (enabled & 4) != 0;
  rule.periodMinutes = input.Take<float>();
  rule.lastReportTime = input.Take<std::uint32_t>();
  rule.lastReportValue = input.Take<float>();
  return rule;
}

// The host keeps a report rule under the signal's id, or only under the id
// the round derives from it, which the signal then starts from.
std::string ReportRuleKey(const std::string& id, std::uint8_t which) {
  if ((which & 1) == 0) return id;
  return ThresholdSignalId(id).value_or(id);
}

ThresholdTable& PickTable(ventaro& device, std::uint8_t which) {
  const std::array<ThresholdTable*, 4> tables{{&device.upThresholdMap_, &device.up2ThresholdMap_,
                                               &device.lowThresholdMap_,
                                               &device.low2ThresholdMap_}};
  return *tables[which % tables.size()];
}

}  // namespace

FuzzDevice::FuzzDevice() {
  // The clock is static and a run may step it; without this reset a replay would depend on the
  // inputs before it.
  FuzzClock::now = FuzzClock::kStart;
  device_clock::SetSource(&FuzzClock::Read);
}

FuzzDevice::~FuzzDevice() {
  device_clock::SetSource(nullptr);
}

void ConfigureChecks(ventaro& device, FuzzInput& input) {
  const std::uint8_t mode = input.Byte();
  device.b_mode_ = kModes[mode % kModes.size()];
  const std::vector<std::string>& labels = Labels();
  const std::size_t picks = input.Byte() % (kMaxPicks + 1);
  for (std::size_t i = 0; i < picks; ++i) {
    const std::string& label = labels[input.Byte() % labels.size()];
    const std::string id = input.Text(input.Byte() % 16);
    switch (device.b_mode_) {
      case kModeDefinitionFile:
        device.aiSignalMap_[label] = {id, label};
        device.alarmSignalIdMap_[label] = id;
        // The right side of an assignment is evaluated first, so the rule's bytes come before the
        // byte that chooses its key.
        device.aoSettingMap_[ReportRuleKey(id, input.Byte())] = ReportRule(input);
        break;
      case kModeThresholdTables: {
        const float threshold = input.Take<float>();
        const float recover = input.Take<float>();
        const std::uint8_t flags = input.Byte();
        // The low two bits of flags pick the table, bit 2 sets the entry's fourth field: 6 gives
        // lowThresholdMap_ (6 % 4 = 2) and true.
        PickTable(device, flags)[label] =
            ThresholdEntry{id, threshold, recover, (flags & 4) != 0, input.Take<std::int8_t>()};
        break;
      }
      // The other two modes use up the label and id bytes but store nothing.
      default: break;
    }
  }
}

int PickCommandCode(FuzzInput& input) {
  const std::uint8_t pick = input.Byte();
  // 192 of the 256 byte values fall on the table, 32 for each code: 7 gives kDeviceCodes[1]. Above
  // that, an odd byte reads the code from the next four bytes and an even one is the code itself,
  // so 200 means 200.
  if (pick < kDeviceCodes.size() * 32) return kDeviceCodes[pick % kDeviceCodes.size()];
  return pick & 1 ? input.Take<std::int32_t>() : pick;
}

const Json::Value& ReferenceView() {
  static const Json::Value view = [] {
    // A plain device, since a FuzzDevice would reset the clock here and, when destroyed, take the
    // time source from the device under test.
    ventaro polled;
    polled.LoadFromCache(StoredRecord());
    polled.GenJsonData();
    return polled.dataView_;
  }();
  return view;
}

std::string StoredRecord() {
  std::string record(sizeof(ventaro_Data_t), '\0');
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(i * 37 + 11);
  return record;
}

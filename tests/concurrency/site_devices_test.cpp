// A site host drives many devices of the one provider at once: a thread per
// line polls the boards of its line in turn, the northbound side fetches
// data views (801 as text, 803 as a pointer) and queries values from
// threads of its own. Each device is serialised with itself by the host's
// per-device lock, never with the others. No device may ever show another's
// values, ids or texts, and every diagnostic line on the shared standard
// output must come out whole.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <atomic>
#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "plugin/ventaro.hpp"
#include "vhost/device_hooks.hpp"
#include "vhost/host_call.hpp"
#include "vhost/scripted_transport.hpp"

namespace {

constexpr int kDevices = 16;
constexpr int kLines = 8;  // two boards on each
constexpr int kRoundsPerDevice = 150;
constexpr int kFailEvery = 173;  // every n-th request on a line goes unanswered
constexpr int kModes[] = {1, 3, 5};
constexpr int kOutdoorTemperature = 19;  // register, shown in tenths
const char* const kLabel = "室外温度";

// The device's own tag in every id it is given: "d07".
std::string Tag(int index) {
  char tag[8];
  std::snprintf(tag, sizeof tag, "d%02d", index);
  return tag;
}

// Register 19 of board i in round r: i * 100 + r % 100, so its tenths in a
// view tell whose board it came from.
int BoardOf(double outdoorTemperature) {
  return static_cast<int>(std::lround(outdoorTemperature * 10)) / 100;
}

// A host observer per device: each call the device makes to its host,
// checked where it lands. Calls come under the device's host lock.
class OwnCallsOnly : public vhost::HostObserver {
 public:
  OwnCallsOnly(int index, std::uint32_t dataId) : tag_(Tag(index)), dataId_(dataId) {}
  void OnHostCall(const vhost::HostCall& call) override {
    ++calls;
    for (const vhost::HostArg& arg : call.args) {
      if (const auto* text = std::get_if<std::string>(&arg)) {
        // Every id and label a device passes is its own, or a label the
        // boards share.
        if ((text->rfind("AI", 0) == 0 || text->rfind("T", 0) == 0) &&
            text->find(tag_) == std::string::npos) {
          Fault(call.name + " with " + *text);
        }
      }
      if (const auto* bytes = std::get_if<vhost::Bytes>(&arg)) {
        if (call.name == "SaveDeviceHistory") CheckRecord(bytes->data);
      }
    }
  }
  void Fault(const std::string& what) {
    if (faults.size() < 5) faults.push_back(tag_ + ": " + what);
  }
  int calls = 0;
  std::vector<std::string> faults;

 private:
  // The record starts with the data id; register 19 sits at its offset.
  void CheckRecord(const std::vector<std::uint8_t>& record) {
    std::uint32_t id = 0;
    std::memcpy(&id, record.data(), sizeof id);
    if (id != dataId_) Fault("a record of data id " + std::to_string(id));
  }
  std::string tag_;
  std::uint32_t dataId_;
};

struct SiteDevice {
  int index = 0;
  std::unique_ptr<ventaro> device;
  std::unique_ptr<OwnCallsOnly> observer;
  vhost::ScriptedTransport board;
  std::mutex hostLock;  // the host's per-device lock
  int rounds = 0;
};

void Configure(SiteDevice& d) {
  const std::uint32_t dataId = 5000 + static_cast<std::uint32_t>(d.index);
  d.device = std::make_unique<ventaro>();
  d.observer = std::make_unique<OwnCallsOnly>(d.index, dataId);
  vhost::AssignDataId(*d.device, dataId);
  Json::Value settings;
  settings["appSetting"]["b_mode"] = std::to_string(kModes[d.index % 3]);
  d.device->InitSetting(settings);
  vhost::SetHostObserver(*d.device, d.observer.get());
  const std::string tag = Tag(d.index);
  // Mode 1 walks the analog signals, mode 5 the limit tables; each id
  // carries the device's tag.
  d.device->aiSignalMap_[kLabel] = {"AI00" + tag + "0001X", kLabel};
  d.device->upThresholdMap_[kLabel] = ThresholdEntry{"T" + tag + "up", 30.0f, 28.0f, false, 1};
  d.device->lowThresholdMap_[kLabel] = ThresholdEntry{"T" + tag + "low", 5.0f, 7.0f, false, 2};
  for (int i = kFailEvery; i < kRoundsPerDevice * 20; i += kFailEvery) {
    d.board.FailAt(
        i, vhost::ExchangeResult::Failure(vhost::ExchangeResult::Kind::Timeout, "no answer"));
  }
}

// One step of the master under the device's lock: false once the round is
// over.
bool PollStep(SiteDevice& d) {
  const std::lock_guard<std::mutex> lock(d.hostLock);
  const std::optional<vhost::ModbusRequest> request = vhost::TakeRequest(*d.device);
  if (!request) return false;
  if (!d.board.Execute(*request, std::data(d.device->rxRegs_)).ok()) {
    d.device->on_error();
    return false;
  }
  if (d.device->process_payload(d.device->tab_, static_cast<unsigned>(2 * request->count)) != 0) {
    return true;
  }
  ++d.rounds;
  return false;
}

// A line's thread: its boards in turn, each round step by step.
void PollLine(std::vector<SiteDevice*> boards) {
  for (int round = 0; round < kRoundsPerDevice; ++round) {
    for (SiteDevice* d : boards) {
      d->board.registers[kOutdoorTemperature] =
          static_cast<std::uint16_t>(d->index * 100 + round % 100);
      {
        const std::lock_guard<std::mutex> lock(d->hostLock);
        d->device->RefreshStatus();
      }
      while (PollStep(*d)) {
      }
    }
  }
}

struct ReaderTally {
  int calls = 0;
  std::vector<std::string> faults;
  void Fault(const std::string& what) {
    if (faults.size() < 5) faults.push_back(what);
  }
};

// The view of device d, as text or through the pointer, shows d's board.
void CheckView(const Json::Value& view, const SiteDevice& d, ReaderTally& tally) {
  if (view.isNull()) return;  // no round yet
  const Json::Value& t = view[kLabel];
  if (!t.isNumeric() || BoardOf(t.asDouble()) != d.index) {
    tally.Fault(Tag(d.index) + " shows " + Json::FastWriter().write(t));
  }
}

void FetchViews(std::vector<SiteDevice>& devices, int first, const std::atomic<bool>& polling,
                ReaderTally& tally) {
  std::vector<char> out(64 * 1024);
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (int n = first; polling.load(); ++n) {
    SiteDevice& d = devices[static_cast<std::size_t>(n % kDevices)];
    Json::Value view;
    int written = 0;
    if (n % 2 == 0) {
      int result;
      {
        const std::lock_guard<std::mutex> lock(d.hostLock);
        result = d.device->DeviceIoControl(801, nullptr, 0, out.data(),
                                           static_cast<int>(out.size()), written);
      }
      std::string errors;
      if (result != 0 || !reader->parse(out.data(), out.data() + written, &view, &errors)) {
        tally.Fault(Tag(d.index) + " text refused or unreadable");
        continue;
      }
      CheckView(view, d, tally);
    } else {
      const std::lock_guard<std::mutex> lock(d.hostLock);
      Json::Value* pointer = nullptr;
      if (d.device->DeviceIoControl(803, nullptr, 0, &pointer, sizeof pointer, written) != 0 ||
          pointer != &d.device->dataView_) {
        tally.Fault(Tag(d.index) + " pointer is not its view");
        continue;
      }
      CheckView(*pointer, d, tally);
    }
    ++tally.calls;
  }
}

// Value queries come without the host's lock.
void QueryValues(std::vector<SiteDevice>& devices, const std::atomic<bool>& polling,
                 ReaderTally& tally) {
  for (int n = 0; polling.load(); ++n) {
    const SiteDevice& d = devices[static_cast<std::size_t>(n % kDevices)];
    try {
      d.device->Get_Value(0, kLabel);
      tally.Fault("a value query returned");
    } catch (const std::out_of_range& e) {
      const std::string status = e.what();
      if (status != "数据未就绪" && status != "不支持变量" && status != "数据已超时") {
        tally.Fault(status);
      }
    }
    ++tally.calls;
  }
}

TEST(SiteDevices, SixteenDevicesOnEightLinesNeverShowEachOthersValuesIdsOrTexts) {
  std::vector<SiteDevice> devices(kDevices);
  for (int i = 0; i < kDevices; ++i) {
    devices[static_cast<std::size_t>(i)].index = i;
    Configure(devices[static_cast<std::size_t>(i)]);
  }

  testing::internal::CaptureStdout();
  std::atomic<bool> polling{true};
  std::vector<ReaderTally> tallies(4);
  std::vector<std::thread> readers;
  readers.emplace_back([&] { FetchViews(devices, 0, polling, tallies[0]); });
  readers.emplace_back([&] { FetchViews(devices, 1, polling, tallies[1]); });
  readers.emplace_back([&] { QueryValues(devices, polling, tallies[2]); });
  readers.emplace_back([&] { FetchViews(devices, 7, polling, tallies[3]); });
  std::vector<std::thread> lines;
  for (int l = 0; l < kLines; ++l) {
    lines.emplace_back(PollLine,
                       std::vector<SiteDevice*>{&devices[static_cast<std::size_t>(l)],
                                                &devices[static_cast<std::size_t>(l + kLines)]});
  }
  for (std::thread& line : lines) line.join();
  polling.store(false);
  for (std::thread& reader : readers) reader.join();
  const std::string output = testing::internal::GetCapturedStdout();

  for (const SiteDevice& d : devices) {
    EXPECT_GT(d.rounds, kRoundsPerDevice * 3 / 4) << Tag(d.index);
    EXPECT_GT(d.observer->calls, 0);
    EXPECT_TRUE(d.observer->faults.empty()) << d.observer->faults.front();
    // The last round left each board's own value in its view.
    Json::Value view;
    std::vector<char> out(64 * 1024);
    int written = 0;
    ASSERT_EQ(d.device->DeviceIoControl(801, nullptr, 0, out.data(), static_cast<int>(out.size()),
                                        written),
              0);
    ASSERT_TRUE(
        Json::Reader().parse(std::string(out.data(), static_cast<std::size_t>(written)), view));
    EXPECT_EQ(BoardOf(view[kLabel].asDouble()), d.index);
  }
  for (const ReaderTally& tally : tallies) {
    EXPECT_GT(tally.calls, 0);
    EXPECT_TRUE(tally.faults.empty())
        << tally.faults.size() << " faults, the first: " << tally.faults.front();
  }

  // Whole lines of the forms the plug-in writes while it polls and serves.
  const auto known = [](const std::string& line) {
    static const std::string kRules = "rvSize is ";
    if (line.rfind(kRules, 0) == 0) {
      return line.size() > kRules.size() &&
             line.find_first_not_of("0123456789", kRules.size()) == std::string::npos;
    }
    return line == "ventaro::DeviceIoControl 801" || line == "ventaro::DeviceIoControl 803" ||
           line == "SPModbus get error";
  };
  std::istringstream lines_(output);
  std::size_t count = 0;
  for (std::string line; std::getline(lines_, line); ++count) {
    ASSERT_TRUE(known(line)) << "line " << count << ": " << line;
  }
  EXPECT_GT(count, 0u);
  EXPECT_EQ(output.back(), '\n');
}

}  // namespace

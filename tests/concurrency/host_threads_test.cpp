// The site host drives one device from several threads: its poll scheduler,
// the northbound side that fetches the data view (801 as text, 803 as a
// pointer) and value queries. The host serialises the poll operations and
// DeviceIoControl of a device with a per-device lock, taken around each call
// and released between the steps of a round, so view requests land between
// blocks and see a half-polled record. Get_Value comes from any thread without
// that lock.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/device_fixture.hpp"
#include "vhost/device_hooks.hpp"

using test_support::DeviceFixture;
using test_support::StdoutCapture;

namespace {

constexpr int kRounds = 2000;
// A flaky line: every n-th request on it fails and cuts its round short.
constexpr int kFailEvery = 331;
constexpr int kMaxAttempts = kRounds + kRounds / 10;

// Members of the view that the mode checks walk: numbers and one text.
const char* const kCheckedLabels[] = {"室外温度", "室外湿度", "室内最高温度", "运行模式"};

bool ParsesAsJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

std::string QueryStatus(const ventaro& device) {
  try {
    device.Get_Value(0, "室外温度");
  } catch (const std::out_of_range& e) {
    return e.what();
  }
  return "(returned)";
}

// Findings of one reader thread, looked at after it has been joined.
struct ReaderTally {
  int calls = 0;
  std::vector<std::string> faults;
};

class HostThreads : public DeviceFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    vhost::SetHostObserver(*device, nullptr);
    device->b_mode_ = GetParam();
    for (const char* label : kCheckedLabels) {
      device->aiSignalMap_[label] = {"AI0000001X", label};
      device->upThresholdMap_[label] = ThresholdEntry{"T1001", 30.0f, 28.0f, false, 1};
      device->lowThresholdMap_[label] = ThresholdEntry{"T1003", 5.0f, 7.0f, false, 2};
    }
    device->aoSettingMap_["AI0600001X"].absEnabled = true;
    device->aoSettingMap_["AI0600001X"].absDelta = 0.5f;
    for (int i = kFailEvery; i < kMaxAttempts * static_cast<int>(acquisition::kBlockPlan.size());
         i += kFailEvery) {
      board.FailAt(
          i, vhost::ExchangeResult::Failure(vhost::ExchangeResult::Kind::Timeout, "no answer"));
    }
  }

  // The board's registers move from round to round, so the view changes too.
  void FillBoard(int attempt) {
    for (const acquisition::BlockRow& block : acquisition::kBlockPlan) {
      for (int reg = block.firstRegister; reg < block.firstRegister + block.count; ++reg) {
        SetRegister(reg, static_cast<std::uint16_t>(attempt * 7 + reg));
      }
    }
  }

  // One step of the host's master: the outstanding request on the line, then
  // its answer or its failure into the device. False once the round is over.
  bool PollStep() {
    const std::lock_guard<std::mutex> lock(hostLock_);
    const std::optional<vhost::ModbusRequest> request = vhost::TakeRequest(*device);
    if (!request) return false;
    if (!board.Execute(*request, std::data(device->rxRegs_)).ok()) {
      device->on_error();
      return false;
    }
    if (device->process_payload(device->tab_, static_cast<unsigned>(2 * request->count)) != 0) {
      return true;
    }
    ++roundsCompleted_;
    return false;
  }

  void PollRounds() {
    for (int attempt = 0; roundsCompleted_ < kRounds && attempt < kMaxAttempts; ++attempt) {
      FillBoard(attempt);
      {
        const std::lock_guard<std::mutex> lock(hostLock_);
        device->RefreshStatus();
      }
      while (PollStep()) {
      }
    }
    polling_.store(false);
  }

  void FetchViewText(ReaderTally& tally) {
    std::vector<char> out(64);
    while (polling_.load()) {
      int written = 0;
      int result;
      {
        const std::lock_guard<std::mutex> lock(hostLock_);
        result = device->DeviceIoControl(801, nullptr, 0, out.data(), static_cast<int>(out.size()),
                                         written);
      }
      ++tally.calls;
      if (result != 0) {
        if (written <= static_cast<int>(out.size()))
          tally.faults.push_back("refused a fitting text");
        out.resize(static_cast<std::size_t>(written));
        continue;
      }
      const std::string text(out.data(), static_cast<std::size_t>(written));
      if (!ParsesAsJson(text)) tally.faults.push_back(text);
      std::this_thread::yield();
    }
  }

  void FetchViewPointer(ReaderTally& tally) {
    while (polling_.load()) {
      Json::Value* view = nullptr;
      int written = 0;
      std::string text;
      {
        const std::lock_guard<std::mutex> lock(hostLock_);
        if (device->DeviceIoControl(803, nullptr, 0, &view, sizeof view, written) == 0) {
          text = Json::FastWriter().write(*view);
        }
      }
      ++tally.calls;
      if (view != &device->dataView_) tally.faults.push_back("pointer is not the device's view");
      if (!ParsesAsJson(text)) tally.faults.push_back(text);
      std::this_thread::yield();
    }
  }

  // The virtual clock stands still, so the data never times out.
  void QueryValues(ReaderTally& tally) {
    while (polling_.load()) {
      const std::string status = QueryStatus(*device);
      ++tally.calls;
      if (status != "数据未就绪" && status != "不支持变量") tally.faults.push_back(status);
    }
  }

  std::mutex hostLock_;
  std::atomic<bool> polling_{true};
  int roundsCompleted_ = 0;
};

TEST_P(HostThreads, ViewRequestsAndQueriesBetweenPollSteps) {
  StdoutCapture out;
  ReaderTally text, pointer, queriesA, queriesB;
  std::vector<std::thread> readers;
  readers.emplace_back([&] { FetchViewText(text); });
  readers.emplace_back([&] { FetchViewPointer(pointer); });
  readers.emplace_back([&] { QueryValues(queriesA); });
  readers.emplace_back([&] { QueryValues(queriesB); });
  PollRounds();
  for (std::thread& reader : readers) reader.join();
  out.Take();

  EXPECT_EQ(roundsCompleted_, kRounds);
  EXPECT_EQ(QueryStatus(*device), "不支持变量");
  for (const ReaderTally* tally : {&text, &pointer, &queriesA, &queriesB}) {
    EXPECT_GT(tally->calls, 0);
    EXPECT_TRUE(tally->faults.empty())
        << tally->faults.size() << " faults, the first: " << tally->faults.front();
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, HostThreads, ::testing::Values(1, 3, 5),
                         [](const ::testing::TestParamInfo<int>& mode) {
                           return "Mode" + std::to_string(mode.param);
                         });

}  // namespace

/*
 * Drives a device through completed rounds and cached records and checks the status a value query
 * reports, which arrives as the text of an out_of_range exception. The status is "not ready" until
 * a round completes; after that the age of the round time against the virtual clock decides
 * between "timed out" and "variable not supported". ValueQuery pins the clock to kRoundEnd before
 * a test body runs, so a round completed there has age 0 until the test moves the clock. The
 * CacheLoad tests use the same queries to tell whether a stored record counted as a round.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "plugin/host_member.hpp"
#include "support/device_fixture.hpp"
#include "support/time_zone.hpp"
#include "vhost/device_hooks.hpp"

using test_support::ArgAs;
using test_support::DeviceFixture;
using test_support::StdoutCapture;
using test_support::VirtualClock;

namespace {

constexpr std::time_t kRoundEnd = 1'715'072'585;  // 2024-05-07 09:03:05 UTC

// The text of the status a query reports.
std::string QueryStatus(const ventaro& device, unsigned index = 0,
                        const std::string& name = "室外温度") {
  try {
    device.Get_Value(index, name);
  } catch (const std::out_of_range& e) {
    return e.what();
  }
  // A query that returns normally yields a text equal to none of the expected statuses, so the
  // comparison fails visibly.
  return "(returned)";
}

class ValueQuery : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    VirtualClock::now = kRoundEnd;
  }

  void CompleteRound() {
    StdoutCapture out;
    device->RoundDone();
    out.Take();
  }

  // Held as a member so that UTC applies from before SetUp until the fixture is destroyed;
  // kRoundEnd reads as 09:03:05 only in that zone.
  const test_support::ScopedTimeZone utc_{"UTC"};
};

TEST_F(ValueQuery, BeforeAnyRoundTheDataIsNotReady) {
  for (unsigned index : {0u, 1u, 5156u}) {
    for (const char* name : {"", "室外温度", "anything"}) {
      EXPECT_EQ(QueryStatus(*device, index, name), "数据未就绪") << index << " " << name;
    }
  }
}

TEST_F(ValueQuery, StatusByAgeOfTheLastRound) {
  CompleteRound();
  // One round serves all cases and only the clock moves. The limit is inclusive: an age of 60
  // seconds still counts as fresh and 61 does not.
  const struct {
    std::time_t age;
    const char* status;
  } cases[] = {
      {0, "不支持变量"},    {60, "不支持变量"},    {61, "数据已超时"},
      {3600, "数据已超时"}, {-3600, "不支持变量"},  // the clock was set back
  };
  for (const auto& c : cases) {
    VirtualClock::now = kRoundEnd + c.age;
    EXPECT_EQ(QueryStatus(*device), c.status) << "age " << c.age;
  }
}

TEST_F(ValueQuery, SpecialRoundTimes) {
  // Sets the valid flag without a round, so the query gets past the readiness check and the stored
  // round time alone decides.
  StoreHostMember(device->dataValid_, true);
  const struct {
    const char* what;
    boost::posix_time::special_values roundTime;
    const char* status;
  } cases[] = {
      {"not a date time", boost::posix_time::not_a_date_time, "数据已超时"},
      {"minus infinity", boost::posix_time::neg_infin, "数据已超时"},
      {"plus infinity", boost::posix_time::pos_infin, "不支持变量"},
  };
  for (const auto& c : cases) {
    StoreHostMember(device->roundTime_, boost::posix_time::ptime(c.roundTime));
    EXPECT_EQ(QueryStatus(*device), c.status) << c.what;
  }
}

// Rounds complete on the polling thread while another host thread queries:
// every answer must come from a whole round time, never a torn one.
TEST_F(ValueQuery, QueriesFromAnotherThreadDuringRounds) {
  std::atomic<bool> done{false};
  // The counter and the vector are plain objects: the querier alone touches them until join, and
  // the test reads them afterwards.
  int queries = 0;
  std::vector<std::string> unexpected;
  std::thread querier([&] {
    for (bool last = false; !last;) {
      // The flag is read before the query, so the final pass queries once more after all rounds
      // are complete.
      last = done.load();
      const std::string status = QueryStatus(*device);
      ++queries;
      // The clock stands still at kRoundEnd, so a timed-out answer can only come from a valid flag
      // or a time seen half published.
      if (status != "数据未就绪" && status != "不支持变量") unexpected.push_back(status);
    }
  });
  vhost::SetHostObserver(*device, nullptr);
  StdoutCapture out;
  for (int round = 0; round < 2000; ++round) device->RoundDone();
  out.Take();
  done.store(true);
  querier.join();
  EXPECT_GT(queries, 0);
  // The message is evaluated only when the check fails, so unexpected[0] exists whenever it is
  // read.
  EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " answers such as " << unexpected[0];
  EXPECT_EQ(QueryStatus(*device), "不支持变量");
}

class CacheLoad : public ValueQuery {
 protected:
  // A stored record with a data id, register words and an old time stamp.
  static std::string StoredRecord(std::size_t length) {
    std::string bytes(length, '\0');
    // Byte 0 is 11 and byte 7 is 14 (270 modulo 256). As 37 is odd, no value repeats within 256
    // bytes, so a shifted or swapped copy cannot compare equal.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 37 + 11);
    return bytes;
  }
};

TEST_F(CacheLoad, RecordsOfTheWrongLengthAreRefusedWithoutAnyChange) {
  // The accepted length is 243: these are nothing, one byte, one short, one over and two records
  // at once.
  for (std::size_t length : {0u, 1u, 242u, 244u, 486u}) {
    const std::string bytes = StoredRecord(length);
    EXPECT_FALSE(device->LoadFromCache(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(length)))
        << length;
    EXPECT_FALSE(device->LoadFromCache(bytes)) << length;
  }
  EXPECT_FALSE(device->LoadFromCache(nullptr, 243));
  EXPECT_FALSE(device->LoadFromCache(nullptr, -1));
  EXPECT_TRUE(log.calls.empty());
  for (unsigned i = 0; i < 243; ++i) ASSERT_EQ(device->RecordBytes()[i], 0) << "byte " << i;
  EXPECT_EQ(QueryStatus(*device), "数据未就绪");
}

TEST_F(CacheLoad, AStoredRecordIsTakenAndCompletesARound) {
  const std::string stored = StoredRecord(243);
  const struct {
    const char* form;
    bool (*load)(ventaro&, const std::string&);
  } forms[] = {
      {"bytes",
       [](ventaro& d, const std::string& s) {
         return d.LoadFromCache(reinterpret_cast<const unsigned char*>(s.data()),
                                static_cast<int>(s.size()));
       }},
      {"text", [](ventaro& d, const std::string& s) { return d.LoadFromCache(s); }},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.form);
    // A new device per form keeps the first form's round from satisfying the second; the observer
    // has to be attached again because it belongs to the device.
    device = std::make_unique<ventaro>();
    vhost::SetHostObserver(*device, &log);
    log.Clear();
    StdoutCapture out;
    EXPECT_TRUE(f.load(*device, stored));
    EXPECT_EQ(out.Take(), "rvSize is 0\n");

    const unsigned char* record = device->RecordBytes();
    // The comparison stops at byte 236 because loading replaces the old stamp with the current
    // clock time.
    EXPECT_EQ(std::memcmp(record, stored.data(), 236), 0) << "data id and registers as loaded";
    test_support::ExpectStamp(device->data_.stamp, 2024, 5, 7, 9, 3, 5);

    const auto sent = log.Named("SendSP");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ArgAs<vhost::Bytes>(*sent[0], 1).data,
              std::vector<std::uint8_t>(record, record + 243));
    const auto saved = log.Named("SaveDeviceHistory");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(ArgAs<vhost::Bytes>(*saved[0], 0).data,
              std::vector<std::uint8_t>(record, record + 243));
    EXPECT_EQ(QueryStatus(*device), "不支持变量");
  }
}

}  // namespace

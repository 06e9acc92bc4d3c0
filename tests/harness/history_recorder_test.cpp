/*
 * Checks that a HistoryRecorder writes the records a device saves to an SQLite file and hands the
 * newest one back to a device at start. The fixture puts a call log and the recorder behind one
 * fan-out observer, so a test can compare what the device asked for with what reached the
 * database. Rows are counted through a separate probe on the same file, while the recorder's
 * messages go to a memory stream.
 */
#include "history_recorder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "plugin/ventaro.hpp"
#include "scratch_dir.hpp"
#include "sqlite_probe.hpp"
#include "vhost/device_hooks.hpp"

namespace {

// Lines written to a FILE*, read back as one text.
class MemoryFile {
 public:
  MemoryFile() : file_(open_memstream(&buffer_, &size_)) {}
  ~MemoryFile() {
    std::fclose(file_);
    std::free(buffer_);
  }
  // A copy would close the same stream and free the same buffer a second time.
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::FILE* File() const { return file_; }
  std::string Text() {
    // The buffer and its size are only valid after a flush.
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

constexpr std::uint32_t kDataId = 5;

// A record as the device stores it: data id, then register words, then a
// time stamp from long ago.
std::vector<std::uint8_t> StoredRecord(std::uint32_t dataId) {
  // 243 bytes: 236 of data id and register words, then the 7-byte time stamp. The filler i * 7
  // wraps at 256, so byte 37 holds 259 - 256 = 3.
  std::vector<std::uint8_t> record(243);
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 7);
  // Writes the data id over the first four bytes, lowest byte first: 5 becomes 05 00 00 00.
  for (int shift = 0; shift < 32; shift += 8) record[shift / 8] = (dataId >> shift) & 0xFF;
  record[236] = 0xD0;  // year 2000
  record[237] = 0x07;
  return record;
}

class HistoryRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    store = HistoryStore::Open(path, error);
    ASSERT_NE(store, nullptr) << error;
    recorder = std::make_unique<HistoryRecorder>(*store, kDataId, messages.File());
    // The log and the recorder both see each host call, so a call can be checked even when nothing
    // was stored for it.
    observers.Add(&calls);
    observers.Add(recorder.get());
    vhost::SetHostObserver(host, &observers);
  }

  std::string Rows() const { return SqliteProbe(path).Text("SELECT count(*) FROM device_history"); }

  // The order matters: path is made from dir, and the recorder from the store and the messages.
  // host is last, so it is destroyed before the observers it points to.
  ScratchDir dir;
  std::string path = dir.File("history.db");
  std::unique_ptr<HistoryStore> store;
  MemoryFile messages;
  std::unique_ptr<HistoryRecorder> recorder;
  vhost::CallLog calls;
  vhost::ObserverFanOut observers;
  ventaro host;
};

TEST_F(HistoryRecorderTest, StoresEachRecordUnderTheDataIdAndCountsFailures) {
  const std::vector<std::uint8_t> record = StoredRecord(kDataId);
  host.SaveDeviceHistory(record.data(), static_cast<unsigned>(record.size()));
  // Sending a record does not store it; only SaveDeviceHistory adds a row.
  host.SendSP(5156, record.data(), static_cast<unsigned>(record.size()), false);
  EXPECT_EQ(Rows(), "1");
  EXPECT_EQ(SqliteProbe(path).Text("SELECT data_id FROM device_history"), "5");

  // Dropping the table through another connection makes the next insert fail. That must be counted
  // and reported, without disturbing the count of stored records.
  SqliteProbe(path).Text("DROP TABLE device_history");
  host.SaveDeviceHistory(record.data(), static_cast<unsigned>(record.size()));
  EXPECT_EQ(recorder->Stored(), 1);
  EXPECT_EQ(recorder->Failed(), 1);
  EXPECT_EQ(messages.Text(), "ventaro-host: record not stored: history database " + path +
                                 ": no such table: device_history\n");
  EXPECT_EQ(HistorySummaryLine(recorder->Stored(), recorder->Failed()),
            "ventaro-host: history: 1 stored, 1 failed\n");
  // The host's call is on record whatever the store made of it.
  EXPECT_EQ(calls.Named("SaveDeviceHistory").size(), 2u);
}

TEST_F(HistoryRecorderTest, AtStartTheNewestRecordGoesBackToTheDeviceAndIsNotStoredTwice) {
  std::string error;
  // Three rows to choose from: an older one of the right data id, the newest of that id, and a
  // later one of another id. The first has 99 in its id bytes, so handing back the wrong row would
  // show in the comparison below.
  ASSERT_TRUE(store->Append(kDataId, 100, StoredRecord(99), error));
  ASSERT_TRUE(store->Append(kDataId, 200, StoredRecord(kDataId), error));
  ASSERT_TRUE(store->Append(kDataId + 1, 300, StoredRecord(kDataId + 1), error));

  ventaro device;
  vhost::SetHostObserver(device, &observers);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(recorder->LoadNewestInto(device, error)) << error;
  ::testing::internal::GetCapturedStdout();

  const auto handed = calls.Named("SendSP");
  ASSERT_EQ(handed.size(), 1u);
  const auto& bytes = std::get<vhost::Bytes>(handed[0]->args[1]).data;
  const std::vector<std::uint8_t> stored = StoredRecord(kDataId);
  ASSERT_EQ(bytes.size(), 243u);
  // Only the first 236 bytes are compared, because the time stamp after them is replaced.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 236, stored.begin()));
  // Round completion stamps the record anew with the current time.
  EXPECT_GT(bytes[236] | bytes[237] << 8, 2000);

  // The device did ask for the loaded record to be saved, but the recorder ignored it during the
  // load. Otherwise each start would add a copy of the same record.
  EXPECT_EQ(calls.Named("SaveDeviceHistory").size(), 1u);
  EXPECT_EQ(Rows(), "3");
  EXPECT_EQ(recorder->Stored(), 0);
  EXPECT_NE(messages.Text().find("ventaro-host: history: loaded the record of data id 5 stored "
                                 "at "),
            std::string::npos)
      << messages.Text();

  // Once loading is over, the device's records are stored again.
  host.SaveDeviceHistory(bytes.data(), static_cast<unsigned>(bytes.size()));
  EXPECT_EQ(Rows(), "4");
}

TEST_F(HistoryRecorderTest, NoStoredRecordOrARefusedOneLeavesTheDeviceWithoutData) {
  ventaro device;
  vhost::SetHostObserver(device, &observers);
  std::string error;
  // An empty history is no error: the call succeeds and leaves a message, and the device simply
  // has no data yet.
  ASSERT_TRUE(recorder->LoadNewestInto(device, error)) << error;
  EXPECT_EQ(messages.Text(), "ventaro-host: history: no record of data id 5 in " + path + " yet\n");

  // One byte short of the 243 of a full record, so the plug-in refuses it. Loading still returns
  // true, but nothing is sent and the device's data stays invalid.
  ASSERT_TRUE(store->Append(kDataId, 100, std::vector<std::uint8_t>(242, 1), error));
  ASSERT_TRUE(recorder->LoadNewestInto(device, error)) << error;
  EXPECT_NE(messages.Text().find("the plug-in refused the record of data id 5 stored at "),
            std::string::npos)
      << messages.Text();
  EXPECT_NE(messages.Text().find(" (242 bytes)\n"), std::string::npos);
  EXPECT_TRUE(calls.Named("SendSP").empty());
  EXPECT_FALSE(device.dataValid_);
}

}  // namespace

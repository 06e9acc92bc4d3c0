#pragma once
#include <json/value.h>

#include <boost/date_time/posix_time/ptime.hpp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

// alarmId, threshold, recover, active, level
using ThresholdEntry = std::tuple<std::string, float, float, bool, int>;
using ThresholdTable = std::map<std::string, ThresholdEntry>;

// The host's device template for boards that deliver one packed record per
// poll round: record handling, round completion, threshold evaluation and
// configuration loading. Data is the record type; it starts with the 32-bit
// data id and ends with the round's ttime stamp.
template <class Data, class Protocol, int SpNumber>
class UniDataDevice : public Protocol {
 public:
  static constexpr unsigned int kRecordSize = sizeof(Data);

  UniDataDevice() { std::memset(&data_, 0, sizeof data_); }
  ~UniDataDevice() override = default;

  bool LoadFromCache(const unsigned char* bytes, int length) override;
  using Protocol::LoadFromCache;
  void RoundDone() override;
  bool InitSetting(const Json::Value& settings) override;
  virtual void RunCheckThreshold() {}
  virtual void GenJsonData() {}

  void LoadDefinitionFile(const std::string& name);
  void LoadThresholdTables(const Json::Value& settings);
  void LoadThresholdAlarmIds(const Json::Value& settings);
  void LoadThresholdLimit(const Json::Value& member, const std::string& signalName,
                          const std::string& id, const char* valueKey, const char* recoverKey,
                          const char* levelKey, const char* suffix, ThresholdTable& table);
  void CheckSignalThresholdMap(ThresholdTable& table, bool isUpper);
  // The checks of the interface mode at the end of a round, after the
  // built-in rules: the analog signals in mode 1, the four threshold tables
  // in mode 5. They live with the alarms, which round completion reaches
  // through the device alone.
  void RunModeChecks();
  void CheckAnalogSignals();
  void CheckThresholdTables();
  // At most the number of rules the host queues in a round: one per check.
  std::size_t ChecksOfARound() const;
  bool CheckAOReport(const std::string& fallbackId, const std::string& signalId, float value);

  const unsigned char* RecordBytes() const {
    return reinterpret_cast<const unsigned char*>(&data_);
  }

  Data data_;
  std::int32_t b_mode_ = 1;
  // Mode 3: the composite alarm id and the signal name of each configured
  // signal, kept on the device for the host; nothing in the plug-in reads them.
  std::map<std::string, std::string> thresholdAlarmIdMap_;
  std::map<std::string, std::string> thresholdSignalNameMap_;
  std::map<std::string, std::string> alarmSignalIdMap_;
  ThresholdTable upThresholdMap_;
  ThresholdTable up2ThresholdMap_;
  ThresholdTable lowThresholdMap_;
  ThresholdTable low2ThresholdMap_;
  // The time of the round the data view shows, for whoever inspects the
  // device; freshness goes by viewRound_ below, so nothing here reads it.
  boost::posix_time::ptime viewStamp_;
  // Rounds completed so far, and the round the data view shows. roundTime_
  // only has whole seconds, so two rounds within one second are told apart
  // by their number.
  std::uint64_t roundsCompleted_ = 0;
  std::uint64_t viewRound_ = 0;
  std::mutex viewMutex_;
  Json::Value dataView_;
  // The view as command 801 hands it out, written at the first 801 after the
  // view last changed and handed out again until it changes: a host's
  // northbound side asks far more often than rounds complete. Empty: not
  // written yet. Guarded by viewMutex_ with the view.
  std::string viewText_;
  std::map<std::string, std::pair<std::string, std::string>> aiSignalMap_;
};

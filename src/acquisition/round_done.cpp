#include <vector>

#include "plugin/device_clock.hpp"
#include "plugin/diagnostic_line.hpp"
#include "plugin/host_member.hpp"
#include "plugin/ventaro_base.hpp"

template <class Data, class Protocol, int SpNumber>
void UniDataDevice<Data, Protocol, SpNumber>::RoundDone() {
  // Value queries on other host threads read dataValid_ and then roundTime_:
  // the time goes in first, so valid data never shows without its time and
  // the first round is not taken for a timed-out one. The data counts as
  // valid even when the clock has no local time for the round.
  boost::posix_time::ptime now;
  try {
    now = device_clock::LocalNow();
  } catch (...) {
    StoreHostMember(this->dataValid_, true);
    throw;
  }
  StoreHostMember(this->roundTime_, now);
  StoreHostMember(this->dataValid_, true);
  ++roundsCompleted_;
  data_.stamp = get_ttime(now);
  this->SendSP(SpNumber, RecordBytes(), kRecordSize, false);
  this->Reset();
  this->alarmFlag_ = false;
  this->alarmSeq_ = 1;
  // The rule queue takes its room once per round and gives it back at the
  // end: between rounds a device holds none, and a host polls many.
  this->ruleValues_.reserve(this->ruleValues_.size() + ChecksOfARound());
  this->RunCheckThreshold();
  RunModeChecks();
  WriteDiagnosticLine("rvSize is ", this->ruleValues_.size());
  this->alarmFlag_ = this->DoBatchCheckThreshold(this->ruleValues_) || this->alarmFlag_;
  this->SaveDeviceHistory(RecordBytes(), kRecordSize);
  std::vector<rule_value>().swap(this->ruleValues_);
}

template void UniDataDevice<ventaro_Data_t, SPModbus, kVentaroSpNumber>::RoundDone();

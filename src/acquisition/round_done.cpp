#include <iostream>

#include "acquisition/clock.hpp"
#include "plugin/ventaro_base.hpp"

template <class Data, class Protocol, int SpNumber>
void UniDataDevice<Data, Protocol, SpNumber>::RoundDone() {
  if (!this->dataValid_) this->dataValid_ = true;
  const boost::posix_time::ptime now = device_clock::LocalNow();
  this->roundTime_ = now;
  ++roundsCompleted_;
  data_.stamp = get_ttime(now);
  this->SendSP(SpNumber, RecordBytes(), kRecordSize, false);
  this->Reset();
  this->alarmFlag_ = false;
  this->alarmSeq_ = 1;
  this->RunCheckThreshold();
  std::cout << "rvSize is " << this->ruleValues_.size() << '\n' << std::flush;
  this->alarmFlag_ = this->DoBatchCheckThreshold(this->ruleValues_) || this->alarmFlag_;
  this->SaveDeviceHistory(RecordBytes(), kRecordSize);
  this->ruleValues_.clear();
}

template void VentaroBase::RoundDone();

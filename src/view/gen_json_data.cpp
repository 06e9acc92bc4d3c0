#include <mutex>

#include "plugin/host_member.hpp"
#include "plugin/ventaro.hpp"
#include "view/data_view_build.hpp"

// Builds the view once per completed round. roundTime_ only has whole
// seconds, so the round number decides: a second round within the same
// second still shows.
void ventaro::GenJsonData() {
  const std::lock_guard<std::mutex> lock(viewMutex_);
  if (viewRound_ == roundsCompleted_) return;
  viewStamp_ = LoadHostMember(roundTime_);
  viewRound_ = roundsCompleted_;
  view::WriteDataView(data_, dataView_);
  // Written again at the next 801, not here: round completion may still add
  // members to the view in this round.
  viewText_.clear();
}

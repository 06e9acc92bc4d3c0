#include "view/data_view_build.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "view/member_slots.hpp"
#include "view/view_walk.hpp"

namespace view {

namespace {

constexpr std::size_t kAlertCount = kAlarmRules.size();

using TopPlan = KeyPlan<kViewMemberCount>;
using AlertPlan = KeyPlan<kAlertCount>;

// The keys of both objects, in the order a build writes them; "AlertArray"
// takes its place at the first alarm flag.
struct ViewKeys {
  std::array<const char*, kViewMemberCount> top{};
  std::array<const char*, kAlertCount> alerts{};
  std::size_t topCount = 0;
  std::size_t alertCount = 0;

  void Put(const char* label, Json::Value&&) { top.at(topCount++) = label; }
  void PutAlert(const char* label, bool) {
    if (alertCount == 0) top.at(topCount++) = kAlertArrayKey;
    alerts.at(alertCount++) = label;
  }
};

struct ViewPlans {
  TopPlan top;
  AlertPlan alerts;
};

const ViewPlans& Plans() {
  static const ViewPlans plans = [] {
    ViewKeys keys;
    const ventaro_Data_t blank{};
    WalkView(blank, keys);
    return ViewPlans{TopPlan(keys.top), AlertPlan(keys.alerts)};
  }();
  return plans;
}

// The member takes the new value; the old one goes with the temporary. The
// view's members carry no comments, so only the payload needs to move.
void Replace(Json::Value& member, Json::Value&& value) {
  member.swapPayload(value);
}

class DocumentSink {
 public:
  explicit DocumentSink(Json::Value& view) : top_(Plans().top, view) {}

  void Put(const char*, Json::Value&& value) { Replace(top_.Next(), std::move(value)); }

  void PutAlert(const char*, bool present) {
    if (!alerts_) alerts_.emplace(Plans().alerts, top_.Next());
    Replace(alerts_->Next(), Json::Value(present));
  }

 private:
  MemberSlots<kViewMemberCount> top_;
  std::optional<MemberSlots<kAlertCount>> alerts_;
};

}  // namespace

void WriteDataView(const ventaro_Data_t& record, Json::Value& view) {
  DocumentSink sink(view);
  WalkView(record, sink);
}

}  // namespace view

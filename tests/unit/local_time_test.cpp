#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

#include "plugin/host_member.hpp"
#include "support/time_zone.hpp"
#include "support/view_fixture.hpp"

namespace {

// Sites keep their hosts on local time, seldom UTC. The record's stamp, the
// view's update time and the age of the data all go by it.
struct ZoneCase {
  const char* zone;
  std::time_t at;  // end of the round, seconds since the epoch
  int year, month, day, hour, minute, second;
  const char* updateTime;
};

void PrintTo(const ZoneCase& c, std::ostream* os) {
  *os << c.zone << " at " << c.at;
}

std::string QueryStatus(const ventaro& device) {
  try {
    device.Get_Value(0, "室外温度");
  } catch (const std::out_of_range& e) {
    return e.what();
  }
  return "(returned)";
}

class LocalTime : public test_support::ViewFixture, public ::testing::WithParamInterface<ZoneCase> {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    zone_.emplace(GetParam().zone);
  }
  void TearDown() override {
    zone_.reset();
    ViewFixture::TearDown();
  }

  std::optional<test_support::ScopedTimeZone> zone_;
};

TEST_P(LocalTime, StampUpdateTimeAndAgeFollowTheLocalClock) {
  const ZoneCase& c = GetParam();
  test_support::VirtualClock::now = c.at;
  const Json::Value& view = RoundAndView();

  test_support::ExpectStamp(device->data_.stamp, c.year, c.month, c.day, c.hour, c.minute,
                            c.second);
  EXPECT_EQ(LoadHostMember(device->roundTime_),
            boost::posix_time::ptime(boost::gregorian::date(c.year, c.month, c.day),
                                     boost::posix_time::time_duration(c.hour, c.minute, c.second)));
  EXPECT_EQ(view["更新时间"].asString(), c.updateTime);

  // Local round time against local clock: a minute old is still fresh,
  // whatever the zone's offset from UTC.
  test_support::VirtualClock::now = c.at + 60;
  EXPECT_EQ(QueryStatus(*device), "不支持变量");
  test_support::VirtualClock::now = c.at + 61;
  EXPECT_EQ(QueryStatus(*device), "数据已超时");
}

INSTANTIATE_TEST_SUITE_P(
    Zones, LocalTime,
    ::testing::Values(
        // UTC+8 all year; the round falls on the next day there.
        ZoneCase{"CST-8", 1'715'072'585, 2024, 5, 7, 17, 3, 5, "2024-5-7 17:3:5"},
        ZoneCase{"CST-8", 1'735'689'540, 2025, 1, 1, 7, 59, 0, "2025-1-1 7:59:0"},
        // Behind UTC: the round falls on the day before there.
        ZoneCase{"<-05>5", 1'704'070'800, 2023, 12, 31, 20, 0, 0, "2023-12-31 20:0:0"},
        // Central Europe, in summer time and in winter time.
        ZoneCase{"CET-1CEST,M3.5.0,M10.5.0/3", 1'719'835'200, 2024, 7, 1, 14, 0, 0,
                 "2024-7-1 14:0:0"},
        ZoneCase{"CET-1CEST,M3.5.0,M10.5.0/3", 1'705'320'000, 2024, 1, 15, 13, 0, 0,
                 "2024-1-15 13:0:0"}));

}  // namespace

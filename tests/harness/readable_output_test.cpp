// What a person and a script read from the harness: times with their offset,
// view lines in their wrapper, numbers as short as they can be.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "json_line.hpp"
#include "json_text.hpp"
#include "local_time.hpp"
#include "readable_view.hpp"

namespace {

// The process's time zone for one test, as TZ sets it.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    if (old != nullptr) old_ = old;
    hadOld_ = old != nullptr;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (hadOld_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

TEST(LocalTime, IsoTextCarriesTheZoneOffsetWithAColon) {
  const std::time_t when = 1797596171;  // 2026-12-18 12:16:11 UTC
  {
    TimeZone zone("CST-8");
    EXPECT_EQ(IsoLocalTime(when), "2026-12-18T20:16:11+08:00");
    EXPECT_EQ(IsoLocalTime(2024, 5, 7, 9, 3, 5), "2024-05-07T09:03:05+08:00");
  }
  {
    TimeZone zone("NST+3:30");
    EXPECT_EQ(IsoLocalTime(when), "2026-12-18T08:46:11-03:30");
  }
  {
    // The offset is the one in force on the stamp's own date.
    TimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(IsoLocalTime(2026, 7, 1, 12, 0, 0), "2026-07-01T12:00:00-04:00");
    EXPECT_EQ(IsoLocalTime(2026, 12, 1, 12, 0, 0), "2026-12-01T12:00:00-05:00");
  }
  // A stamp of a board that never ran is no date.
  EXPECT_EQ(IsoLocalTime(0, 0, 0, 0, 0, 0), "");
  EXPECT_EQ(IsoLocalTime(2026, 2, 30, 0, 0, 0), "");
}

TEST(TimedLine, TheTimeComesFirstBeforeTheBoardsMembersAndTheLinesOwn) {
  EXPECT_EQ(WithMembers(Timed("T", {}), "{\"event\":\"offline\"}"),
            "{\"time\":\"T\",\"event\":\"offline\"}");
  EXPECT_EQ(WithMembers(Timed("T", {}), "{}"), "{\"time\":\"T\"}");
  EXPECT_EQ(ViewLine(Timed("T", {}), "{\"a\":1}"), "{\"time\":\"T\",\"view\":{\"a\":1}}");
  EXPECT_EQ(ViewLine(Timed("T", {{"data_id", "12"}, {"line", "\"room-a\""}}), "null"),
            "{\"time\":\"T\",\"data_id\":12,\"line\":\"room-a\",\"view\":null}");
}

TEST(ShortestNumbers, ReadBackToTheSameValue) {
  struct Case {
    double value;
    const char* text;
  };
  const Case doubles[] = {{31.2, "31.2"}, {-0.1, "-0.1"},   {-3276.8, "-3276.8"},
                          {28.0, "28"},   {-0.0, "-0"},     {21474836.47, "21474836.47"},
                          {0.01, "0.01"}, {1e300, "1e+300"}};
  for (const Case& c : doubles) EXPECT_EQ(JsonDouble(c.value), c.text) << c.text;
  EXPECT_EQ(JsonDouble(std::nan("")), "null");
  // The humidities the board computes in single precision.
  EXPECT_EQ(JsonFloat(621.0F / 10.0F), "62.1");
  EXPECT_EQ(JsonFloat(6553.5F), "6553.5");
  EXPECT_EQ(JsonFloat(180.0F), "180");
}

TEST(ReadableView, KeepsUtf8AndWritesEachNumberAsItsOwnPrecisionReads) {
  const std::string plugInText =
      "{\"AlertArray\":{\"\\u5916\\u90e8\\u6025\\u505c\":true},"
      "\"\\u5ba4\\u5916\\u6e7f\\u5ea6\":62.099998474121094,"
      "\"\\u5ba4\\u5916\\u6e29\\u5ea6\":31.199999999999999,"
      "\"\\u7a7a\\u8c03\\u8054\\u52a8\\u6e7f\\u5ea6\":65.299999999999997,"
      "\"x\":null,\"q\":\"a\\\"b\\\\c\\n\",\"n\":28.0,\"s\":6553.5}\n";
  Json::Value view;
  std::string problem;
  ASSERT_TRUE(ParseViewText(plugInText, view, problem)) << problem;
  const std::string text = ReadableJson(view);
  for (const char* part :
       {"\"外部急停\":true", "\"室外湿度\":62.1", "\"室外温度\":31.2", "\"空调联动湿度\":65.3",
        "\"x\":null", "\"n\":28.0", "\"q\":\"a\\\"b\\\\c\\n\""}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
  EXPECT_EQ(text.find("\\u"), std::string::npos) << text;
  // The written text is the same JSON, member for member.
  Json::Value back;
  ASSERT_TRUE(ParseViewText(text, back, problem)) << problem;
  EXPECT_EQ(back["室外温度"].asDouble(), 31.2);
  EXPECT_EQ(static_cast<float>(back["室外湿度"].asDouble()), 62.1F);
  EXPECT_EQ(back.getMemberNames(), view.getMemberNames());
  EXPECT_EQ(back["n"].type(), Json::realValue);

  EXPECT_TRUE(IsSinglePrecisionMember("室内最高湿度"));
  EXPECT_FALSE(IsSinglePrecisionMember("空调联动湿度"));
  EXPECT_FALSE(ParseViewText("{\"a\":", view, problem));
}

}  // namespace

#pragma once
#include <json/value.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "acquisition/data_record.hpp"
#include "view/general_members.hpp"
#include "view/meter_members.hpp"
#include "view/setting_members.hpp"
#include "view/unit_members.hpp"

namespace view {

// Top-level members of a built view, "AlertArray" counted as one.
inline constexpr std::size_t kViewMemberCount = 147;

static_assert(MemberCount(kGeneralMembers) + MemberCount(kSettingMembers) +
                      kUnitPages.size() * kUnitRows.size() +
                      kMeterPages.size() * kMeterRows.size() + 2 ==
                  kViewMemberCount,
              "the tables and \"AlertArray\" and \"更新时间\" make up the view");
static_assert(AlarmFlagCount(kGeneralMembers) + kUnitPages.size() == kAlarmRules.size(),
              "every alarm rule is shown once");

inline constexpr char kUpdateTimeKey[] = "更新时间";
// The object that holds every alarm flag as a bool.
inline constexpr char kAlertArrayKey[] = "AlertArray";

// The view's fixed texts are the library's own; a value pointing at one is
// made without copying it.
inline Json::Value FixedText(const char* text) {
  return Json::Value(Json::StaticString(text));
}

// Visits every member of the data view in the board's register order and
// hands it to the sink as a newly made value: sink.Put(label, value) for a
// top-level member, sink.PutAlert(label, present) for the "AlertArray" member
// that follows each alarm's text.
template <class Sink>
class ViewWalk {
 public:
  ViewWalk(const ventaro_Data_t& record, Sink& sink) : record_(record), sink_(sink) {}

  void Run() {
    Members(kGeneralMembers);
    Members(kSettingMembers);
    PageMembers(kUnitPages, kUnitRows);
    PageMembers(kMeterPages, kMeterRows);
    UpdateTime();
  }

 private:
  template <std::size_t N>
  void Members(const std::array<MemberRow, N>& rows) {
    for (const MemberRow& row : rows) {
      Member(row.label, row.offset, row.rule, row.texts, 0, row.alarms);
    }
  }

  template <std::size_t Pages, std::size_t Rows>
  void PageMembers(const std::array<Page<Rows>, Pages>& pages,
                   const std::array<PageRow, Rows>& rows) {
    for (const Page<Rows>& page : pages) {
      for (std::size_t i = 0; i < Rows; ++i) {
        const PageRow& row = rows[i];
        Member(page.labels[i].text, page.offset + 2 * row.word, row.rule, row.texts, row.bit,
               page.alarms);
      }
    }
  }

  void Member(const char* label, int offset, Rule rule, const TextTable* texts, int bit,
              AlarmSpan alarms) {
    switch (rule) {
      case Rule::kText: return Put(label, FixedText(LookUpText(*texts, Word(offset))));
      case Rule::kCount: return Put(label, Json::Value(Count(Word(offset))));
      case Rule::kSignedCount: return Put(label, Json::Value(SignedCount(Word(offset))));
      case Rule::kTenths: return Put(label, Json::Value(Tenths(Word(offset))));
      case Rule::kTenthsSingle: return Put(label, Json::Value(TenthsSingle(Word(offset))));
      case Rule::kSwitch: return Put(label, FixedText(SwitchText(BitOf(Word(offset), bit))));
      case Rule::kSignedHundredthsPair:
        return Put(label, Json::Value(SignedHundredths(Word(offset), Word(offset + 2))));
      case Rule::kAlarmFlags:
        for (std::size_t i = alarms.first; i < alarms.first + alarms.count; ++i) {
          AlarmFlag(kAlarmRules[i]);
        }
        return;
    }
  }

  void AlarmFlag(const AlarmRule& rule) {
    const bool present = AlarmBitSet(record_, rule);
    Put(rule.label, FixedText(AlarmText(present)));
    sink_.PutAlert(rule.label, present);
  }

  // year-month-day hour:minute:second of the record's stamp, plain decimal.
  void UpdateTime() {
    const ttime stamp = record_.stamp;
    const unsigned fields[] = {stamp.year, stamp.month,  stamp.day,
                               stamp.hour, stamp.minute, stamp.second};
    const char separators[] = "-- ::";
    char text[32];
    char* end = text;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      if (i > 0) *end++ = separators[i - 1];
      end = std::to_chars(end, text + sizeof text, fields[i]).ptr;
    }
    Put(kUpdateTimeKey, Json::Value(text, end));
  }

  void Put(const char* label, Json::Value&& value) { sink_.Put(label, std::move(value)); }
  std::uint16_t Word(int offset) const { return RecordWord(record_, offset); }

  const ventaro_Data_t& record_;
  Sink& sink_;
};

template <class Sink>
void WalkView(const ventaro_Data_t& record, Sink& sink) {
  ViewWalk<Sink>(record, sink).Run();
}

}  // namespace view

/*
 * Derives the order and grouping of the data view from the plug-in's member tables, so a change
 * there shows up here. Groups are built from the tables directly, the flat label list by walking
 * an empty record with a sink that keeps only names. Both lists are built on first use and then
 * shared.
 */
#include "view_layout.hpp"

#include <algorithm>

#include "view/view_walk.hpp"

// The plug-in's member tables and decoding rules.
using namespace view;

namespace {

// Registers from here on are the site block of the general table.
constexpr int kFirstSiteRegister = 25;

// Collects the walk's labels in order; the values are not wanted.
struct LabelSink {
  std::vector<std::string> labels;
  void Put(const char* label, Json::Value&&) { labels.emplace_back(label); }
  void PutAlert(const char*, bool) {}
};

// Adds one group per page, titled "Meter 1", "Meter 2" and so on. Label i of a page belongs to row
// i, whose rule tells whether it is an alarm flag to skip.
template <std::size_t Pages, std::size_t Rows>
void AddPages(std::vector<ViewGroup>& groups, const char* title,
              const std::array<Page<Rows>, Pages>& pages, const std::array<PageRow, Rows>& rows) {
  for (std::size_t p = 0; p < Pages; ++p) {
    ViewGroup group{std::string(title) + " " + std::to_string(p + 1), {}};
    for (std::size_t i = 0; i < Rows; ++i) {
      if (rows[i].rule != Rule::kAlarmFlags) group.labels.emplace_back(pages[p].labels[i].text);
    }
    groups.push_back(std::move(group));
  }
}

}  // namespace

const std::vector<ViewGroup>& ViewGroups() {
  static const std::vector<ViewGroup> groups = [] {
    // General and Site must stay at positions 0 and 1, which the loop below indexes: register 24
    // goes to General, 25 to Site.
    std::vector<ViewGroup> made{{"General", {}}, {"Site", {}}};
    for (const MemberRow& row : kGeneralMembers) {
      if (row.rule == Rule::kAlarmFlags) continue;
      made[row.reg < kFirstSiteRegister ? 0 : 1].labels.emplace_back(row.label);
    }
    made[0].labels.emplace_back(kUpdateTimeKey);
    // WatchScreen::Render recognises these groups by the start of their titles, so both places
    // must change together.
    AddPages(made, "Fresh-air unit", kUnitPages, kUnitRows);
    AddPages(made, "Meter", kMeterPages, kMeterRows);
    ViewGroup settings{"Settings", {}};
    for (const MemberRow& row : kSettingMembers) settings.labels.emplace_back(row.label);
    made.push_back(std::move(settings));
    return made;
  }();
  return groups;
}

const std::vector<std::string>& ViewLabels() {
  static const std::vector<std::string> labels = [] {
    LabelSink sink;
    // A zeroed record will do, since the sink discards the values.
    const ventaro_Data_t record{};
    WalkView(record, sink);
    return sink.labels;
  }();
  return labels;
}

bool IsViewLabel(std::string_view label) {
  const std::vector<std::string>& labels = ViewLabels();
  // The alarm object is accepted by name, because the sink drops what arrives through PutAlert.
  return label == "AlertArray" || std::find(labels.begin(), labels.end(), label) != labels.end();
}

bool IsBuiltInAlarmLabel(std::string_view label) {
  return std::any_of(kAlarmRules.begin(), kAlarmRules.end(),
                     [label](const AlarmRule& rule) { return label == rule.label; });
}

/*
 * Keeps the latest view with what changed and which alarms stand, and paints it as one block of
 * text. Update compares the new view with the stored one before replacing it; Render only reads
 * that state. Layout rests on DisplayWidth, which counts terminal columns instead of bytes, so
 * Chinese labels and coloured values still line up. Ordinary groups flow in cells, while units and
 * meters become tables with a column per page.
 */
#include "watch_screen.hpp"

#include <algorithm>

#include "json_text.hpp"
#include "readable_view.hpp"
#include "view/view_walk.hpp"
#include "view_layout.hpp"

// The plug-in's member tables and decoding rules.
using namespace view;

namespace {

constexpr const char* kClear = "\x1b[H\x1b[2J";
constexpr const char* kBold = "\x1b[1m";
constexpr const char* kChanged = "\x1b[1;33m";
constexpr const char* kAlarm = "\x1b[1;31m";
constexpr const char* kDim = "\x1b[2m";
constexpr const char* kReset = "\x1b[0m";

// Room for a label and its value in the general, site and settings groups.
constexpr int kCellWidth = 36;
constexpr int kPageColumnWidth = 11;
constexpr int kPageLabelWidth = 20;
// Room between the units' table and the meters' beside it.
constexpr int kTableGap = 4;

// Code points of the East Asian wide ranges: two columns each.
bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

// Pads by columns: "是" takes 2, so a width of 11 adds 9 spaces. Text that is already too wide is
// returned whole, never cut.
std::string Pad(const std::string& text, int width) {
  return text + std::string(static_cast<std::size_t>(std::max(0, width - DisplayWidth(text))), ' ');
}

std::string ValueText(const std::string& label, const Json::Value* value) {
  if (value == nullptr || value->isNull()) return "-";
  if (value->isString()) return value->asString();
  if (value->isNumeric() && !value->isBool()) {
    // A single-precision member is narrowed back to float first, so its text is the short 26.1 and
    // not the long tail the double carries.
    return IsSinglePrecisionMember(label) ? JsonFloat(static_cast<float>(value->asDouble()))
                                          : JsonDouble(value->asDouble());
  }
  return ReadableJson(*value);
}

// Collects the output and hides whether colours are in use. The width is never below one cell.
class Painter {
 public:
  Painter(bool ansi, int width) : ansi_(ansi), width_(std::max(width, kCellWidth)) {}

  void Line(const std::string& text = {}) { out_ += text + "\n"; }
  void Title(const std::string& title) {
    Line();
    Line(ansi_ ? std::string(kBold) + title + kReset : "== " + title + " ==");
  }
  // In colour, an alarm takes precedence over a change. Without colour a change gets a trailing
  // "*" and an alarm no mark.
  std::string Mark(const std::string& value, bool changed, bool alarm) const {
    if (!ansi_) return value + (changed ? "*" : "");
    if (alarm) return kAlarm + value + kReset;
    return changed ? kChanged + value + kReset : value;
  }
  int Width() const { return width_; }
  bool Ansi() const { return ansi_; }
  std::string Dim(const std::string& text) const { return ansi_ ? kDim + text + kReset : text; }
  const std::string& Text() const { return out_; }

 private:
  bool ansi_;
  int width_;
  std::string out_;
};

}  // namespace

int DisplayWidth(const std::string& text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the UTF-8 sequence, and the mask below keeps its payload
    // bits. For "是" (E6 98 AF) the length is 3 and E6 leaves 6; the two following bytes add six
    // bits each, giving 0x662F, a wide character.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (lead == 0x1B) {
      // An escape sequence of the screen's own takes no room.
      const std::size_t end = text.find('m', i);
      i = end == std::string::npos ? text.size() : end + 1;
      continue;
    }
    width += Wide(c) ? 2 : 1;
    i += length;
  }
  return width;
}

void WatchScreen::Update(const Json::Value& view, const std::string& time) {
  changed_.clear();
  // The first view has nothing to be compared with, so nothing is marked as changed.
  if (view_.isObject() && view.isObject()) {
    for (const std::string& label : ViewLabels()) {
      // The update time would otherwise be marked in nearly every round.
      if (label == kUpdateTimeKey) continue;
      const Json::Value* before = view_.find(label.data(), label.data() + label.size());
      const Json::Value* after = view.find(label.data(), label.data() + label.size());
      // A label present in only one of the two views does not count as changed.
      if (before != nullptr && after != nullptr && *before != *after) changed_[label] = true;
    }
  }
  // A view without the member yields null here, so every alarm then counts as cleared.
  const Json::Value& alerts = view["AlertArray"];
  for (const AlarmRule& rule : kAlarmRules) {
    const bool present =
        alerts.isObject() && alerts[rule.label].isBool() && alerts[rule.label].asBool();
    if (!present) {
      // Forgetting the time makes a returning alarm start afresh: raised at 10:00 and still there
      // at 10:05 it keeps 10:00, but gone at 10:10 and back at 10:15 it shows 10:15.
      raisedAt_.erase(rule.label);
    } else if (raisedAt_.count(rule.label) == 0) {
      raisedAt_[rule.label] = time;
    }
  }
  view_ = view;
  viewTime_ = time;
}

std::string WatchScreen::Render(bool ansi, int width) const {
  Painter p(ansi, width);
  // Gives nullptr before the first view and for a missing label; ValueText shows both as "-".
  const auto member = [this](const std::string& label) -> const Json::Value* {
    return view_.isObject() ? view_.find(label.data(), label.data() + label.size()) : nullptr;
  };
  const auto changed = [this](const std::string& label) { return changed_.count(label) > 0; };

  p.Line(p.Ansi() ? std::string(kBold) + "ventaro-host --watch" + kReset + "  " + header_
                  : "ventaro-host --watch  " + header_);
  p.Line(roundLine_.empty() ? "waiting for the first round" : roundLine_);
  p.Line(viewTime_.empty()
             ? "no view yet"
             : "view of " + viewTime_ +
                   p.Dim("   (changed in the last round: " + p.Mark("marked", true, false) + ")"));

  const std::vector<ViewGroup>& groups = ViewGroups();
  // A width of 120 fits 120 / 36 = 3 cells in a row.
  const int cells = std::max(1, p.Width() / kCellWidth);
  for (const ViewGroup& group : groups) {
    // These groups are drawn as tables further down.
    if (group.title.rfind("Fresh-air unit", 0) == 0 || group.title.rfind("Meter", 0) == 0) continue;
    p.Title(group.title);
    std::string line;
    int inLine = 0;
    for (const std::string& label : group.labels) {
      const std::string value = ValueText(label, member(label));
      const std::string cell = label + " " + p.Mark(value, changed(label), false);
      // The last cell of a row is left unpadded, so rows carry no trailing blanks.
      line += ++inLine < cells ? Pad(cell, kCellWidth) : cell;
      if (inLine == cells) {
        p.Line(line);
        line.clear();
        inLine = 0;
      }
    }
    // Writes the last row when it is not full.
    if (!line.empty()) p.Line(line);
  }

  // Units and meters side by side: one row per member, one column per page.
  const auto pageTable = [&](const char* title, const auto& pages, const auto& rows) {
    std::vector<std::string> lines{p.Ansi() ? std::string(kBold) + title + kReset
                                            : "== " + std::string(title) + " =="};
    std::string head = Pad("", kPageLabelWidth);
    for (std::size_t n = 0; n < pages.size(); ++n) {
      head += Pad(std::to_string(n + 1), kPageColumnWidth);
    }
    lines.push_back(p.Dim(head));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::string line = Pad(rows[i].suffix, kPageLabelWidth);
      for (const auto& page : pages) {
        // Label i of each page goes with row i, so a table row shows the same member of every unit
        // or meter.
        const std::string label = page.labels[i].text;
        const Json::Value* value = member(label);
        // The tables do show the alarm flags that ViewGroups leaves out; a cell turns red only
        // when its text is the one for a raised flag.
        const bool alarm = rows[i].rule == Rule::kAlarmFlags && value != nullptr &&
                           value->isString() && value->asString() == AlarmText(true);
        line += Pad(p.Mark(ValueText(label, value), changed(label), alarm), kPageColumnWidth);
      }
      lines.push_back(line);
    }
    return lines;
  };
  const std::vector<std::string> units = pageTable("Fresh-air units", kUnitPages, kUnitRows);
  const std::vector<std::string> meters = pageTable("Meters", kMeterPages, kMeterRows);
  // With five units and three meters the tables take 20 + 5 * 11 = 75 and 20 + 3 * 11 = 53
  // columns, so they stand side by side from 75 + 4 + 53 = 132 columns on; a narrower screen
  // stacks them.
  const int unitsWidth = kPageLabelWidth + kPageColumnWidth * static_cast<int>(kUnitPages.size());
  const int metersWidth = kPageLabelWidth + kPageColumnWidth * static_cast<int>(kMeterPages.size());
  p.Line();
  if (p.Width() >= unitsWidth + kTableGap + metersWidth) {
    // Runs to the longer table; the shorter one leaves its side blank.
    for (std::size_t i = 0; i < std::max(units.size(), meters.size()); ++i) {
      const std::string left = i < units.size() ? units[i] : "";
      const std::string right = i < meters.size() ? meters[i] : "";
      p.Line(right.empty() ? left : Pad(left, unitsWidth + kTableGap) + right);
    }
  } else {
    for (const std::string& line : units) p.Line(line);
    p.Line();
    for (const std::string& line : meters) p.Line(line);
  }

  p.Title("Alarms (" + std::to_string(raisedAt_.size()) + " standing)");
  if (raisedAt_.empty()) p.Line(p.Dim("none"));
  // Going through the rules instead of raisedAt_ lists the alarms in the rules' order.
  for (const AlarmRule& rule : kAlarmRules) {
    const auto raised = raisedAt_.find(rule.label);
    if (raised == raisedAt_.end()) continue;
    p.Line(p.Mark(Pad(rule.label, 28), false, true) + " since " + raised->second);
  }

  p.Title("Line");
  for (const std::string& line : statistics_) p.Line(line);
  if (!notes_.empty()) p.Title("Notes");
  for (const std::string& note : notes_) p.Line(note);
  // The clear sequence leads the same string, so clearing and repainting can go out in one write.
  return (ansi ? std::string(kClear) : std::string()) + p.Text();
}

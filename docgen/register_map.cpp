// Writes docs/register-map.md to standard output from the plug-in's own
// tables: the record, the poll blocks, every data-view member, the alarm
// bits and the set-point registers. Before it writes, it walks the view the
// way a build does and checks that the document lists exactly the members the
// view writes, in the same order.
#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "acquisition/block_plan.hpp"
#include "acquisition/data_record.hpp"
#include "alarm/alarm_rules.hpp"
#include "markdown.hpp"
#include "rule_notes.hpp"
#include "view/view_walk.hpp"

using view::Rule;

namespace {

// One top-level member of the view as the map lists it.
struct MemberDoc {
  std::string label;
  std::string registers;  // "19", "4100, 4101", "17 bit 0"
  std::string offset;     // of the first register
  Rule rule;
  // A dash when the rule shows a number rather than fixed texts.
  std::string texts;  // what each value shows, for the rules that show texts
};

// "0 `正常`, 1 `告警`": the texts of a bit.
std::string BitTexts(const char* clear, const char* set) {
  return "0 " + Code(clear) + ", 1 " + Code(set);
}

// Lists the rows in the table's own order and closes with the text shown for a value that has no
// row, so the cell covers whatever value the register holds.
std::string TextsOf(const view::TextTable& table) {
  std::string texts;
  for (std::size_t i = 0; i < table.count; ++i) {
    texts += std::to_string(table.rows[i].value) + " " + Code(table.rows[i].text) + ", ";
  }
  return texts + "other values " + Code(view::kInvalidText);
}

// The label, register, bit and offset come straight from the alarm's own row, so an alarm reads
// the same whether it was reached from a fixed table or from a page.
MemberDoc AlarmMember(const AlarmRule& alarm) {
  return {alarm.label, std::to_string(alarm.reg) + " bit " + std::to_string(alarm.bit),
          std::to_string(alarm.offset), Rule::kAlarmFlags,
          BitTexts(view::AlarmText(false), view::AlarmText(true))};
}

// Describes a member that is not an alarm flag. texts may be null, which gives a dash; bit counts
// only for a switch, so callers with no switch rows can pass 0.
MemberDoc WordMember(const char* label, int reg, int offset, Rule rule,
                     const view::TextTable* texts, int bit) {
  std::string registers = std::to_string(reg);
  // A rule that reads more than one word names its following registers too: two words from 4100
  // give "4100, 4101". The offset stays that of the first.
  for (int word = 1; word < view::WordsOf(rule); ++word)
    registers += ", " + std::to_string(reg + word);
  std::string shown = texts != nullptr ? TextsOf(*texts) : "—";
  // A switch reads one bit of its word, so the bit joins the register, as in "17 bit 0", and the
  // two switch texts replace whatever was chosen above.
  if (rule == Rule::kSwitch) {
    registers += " bit " + std::to_string(bit);
    shown = BitTexts(view::SwitchText(false), view::SwitchText(true));
  }
  return {label, registers, std::to_string(offset), rule, shown};
}

// Turns a table with fixed registers into members, keeping the row order because the later check
// compares positions. The result can be longer than the table, since one alarm row stands for a
// run of alarms.
template <std::size_t N>
std::vector<MemberDoc> TableMembers(const std::array<view::MemberRow, N>& rows) {
  std::vector<MemberDoc> members;
  for (const view::MemberRow& row : rows) {
    if (row.rule != Rule::kAlarmFlags) {
      members.push_back(WordMember(row.label, row.reg, row.offset, row.rule, row.texts, 0));
      continue;
    }
    // The row holds only a range into kAlarmRules: first 4 and count 3 add the alarms at indexes
    // 4, 5 and 6. A count of 0 adds nothing.
    for (std::size_t i = row.alarms.first; i < row.alarms.first + row.alarms.count; ++i) {
      members.push_back(AlarmMember(kAlarmRules[i]));
    }
  }
  return members;
}

// The pages of one kind share a row layout and differ in first register, offset, labels and alarm.
// Row i takes label i of the page, so the labels and the rows must stay in the same order.
template <std::size_t Rows>
std::vector<MemberDoc> PageMembers(const view::Page<Rows>& page,
                                   const std::array<view::PageRow, Rows>& rows) {
  std::vector<MemberDoc> members;
  for (std::size_t i = 0; i < Rows; ++i) {
    const view::PageRow& row = rows[i];
    if (row.rule == Rule::kAlarmFlags) {
      // An alarm row of a page adds one member, the alarm at the page's first index; the row's
      // word and bit are not used for it.
      members.push_back(AlarmMember(kAlarmRules[page.alarms.first]));
    } else {
      // row.word counts registers from the page's start, and a register takes two bytes in the
      // record. Word 3 of a page starting at register 100 and offset 50 is register 103 at offset
      // 56.
      members.push_back(WordMember(page.labels[i].text, page.firstRegister + row.word,
                                   page.offset + 2 * row.word, row.rule, row.texts, row.bit));
    }
  }
  return members;
}

// The last register of a page, counted from its first.
template <std::size_t Rows>
int LastWord(const std::array<view::PageRow, Rows>& rows) {
  int last = 0;
  // A rule's width counts towards the end: a two-word rule at word 4 reaches word 5. The maximum
  // is taken over all rows, so their order does not matter.
  for (const view::PageRow& row : rows)
    last = std::max(last, row.word + view::WordsOf(row.rule) - 1);
  return last;
}

// One headed table of the member section; its members stand in the order in which the view writes
// them.
struct Group {
  std::string title;
  std::vector<MemberDoc> members;
};

// The order of the groups matters as much as that of the members: CheckAgainstView joins them into
// one list and compares it with a real build. A new table of the view has to be added here at the
// matching place, or the program stops with an error.
std::vector<Group> ViewGroups() {
  std::vector<Group> groups;
  // The rows follow the order of the view, which need not be that of the registers, so both ends
  // are searched for. The search starts from front(), so the table must not be empty.
  const auto spanOf = [](const auto& rows) {
    int first = rows.front().reg;
    int last = first;
    for (const auto& row : rows) {
      first = std::min(first, row.reg);
      last = std::max(last, row.reg);
    }
    return Span(first, last);
  };
  groups.push_back({"General status, measurements and site block (registers " +
                        spanOf(view::kGeneralMembers) + ")",
                    TableMembers(view::kGeneralMembers)});
  groups.push_back({"Settings (registers " + spanOf(view::kSettingMembers) + ")",
                    TableMembers(view::kSettingMembers)});
  // Units and meters are numbered from 1 in the titles, while the page arrays start at 0.
  for (std::size_t n = 0; n < view::kUnitPages.size(); ++n) {
    const auto& page = view::kUnitPages[n];
    groups.push_back({"Fresh-air unit " + std::to_string(n + 1) + " (registers " +
                          Span(page.firstRegister, page.firstRegister + LastWord(view::kUnitRows)) +
                          ")",
                      PageMembers(page, view::kUnitRows)});
  }
  for (std::size_t m = 0; m < view::kMeterPages.size(); ++m) {
    const auto& page = view::kMeterPages[m];
    groups.push_back(
        {"Meter " + std::to_string(m + 1) + " (registers " +
             Span(page.firstRegister, page.firstRegister + LastWord(view::kMeterRows)) + ")",
         PageMembers(page, view::kMeterRows)});
  }
  return groups;
}

// The keys a build writes, in its order: what the document must list; and
// the update time it makes of a stamp.
struct KeyRecorder {
  std::vector<std::string> top;
  std::vector<std::string> alerts;
  std::string updateTime;
  // WalkView hands over label and value together. Only the label is kept, except for the update
  // time, whose text serves as the worked example in the document.
  void Put(const char* label, Json::Value&& value) {
    top.emplace_back(label);
    if (top.back() == view::kUpdateTimeKey) updateTime = value.asString();
  }
  void PutAlert(const char* label, bool) { alerts.emplace_back(label); }
};

// A build of a record stamped 2024-05-07 09:03:05, for the example.
KeyRecorder WalkViewKeys() {
  // The braces set every register to zero, which is enough because the walk is made for the
  // labels. The stamp has single-digit parts so that the example shows the missing leading zeros.
  // MemberSection spells out the same date in its text, so the two must change together.
  ventaro_Data_t record{};
  record.stamp = ttime{2024, 5, 7, 9, 3, 5};
  KeyRecorder keys;
  view::WalkView(record, keys);
  return keys;
}

// Joins the groups into the two lists a recorder would hold. Comparing whole vectors makes a
// missing, additional, repeated or swapped label count as a difference, not just an unknown one.
void CheckAgainstView(const std::vector<Group>& groups, const KeyRecorder& keys) {
  std::vector<std::string> top;
  std::vector<std::string> alerts;
  for (const Group& group : groups) {
    for (const MemberDoc& member : group.members) {
      top.push_back(member.label);
      // An alarm label is expected twice, once as a top-level member and once in the alarm object.
      if (member.rule == Rule::kAlarmFlags) alerts.push_back(member.label);
    }
  }
  // The update time belongs to no group, so it is added by hand, and at the end because that is
  // where the comparison expects it.
  top.emplace_back(view::kUpdateTimeKey);
  if (top != keys.top || alerts != keys.alerts) {
    throw std::runtime_error("the tables listed here differ from the members a view build writes");
  }
}

std::string Heading() {
  return "# Register map of the fresh-air main board\n\n"
         "<!-- Generated by docgen/ from the plug-in's own tables: `make register-map` rewrites "
         "this file, and `make test` fails when it is out of date. Edit the tables, not this "
         "file. -->\n\n"
         "Every holding register the plug-in reads, where it lands in the stored record, and "
         "how the data view shows it. Registers are Modbus holding-register addresses in "
         "decimal; offsets are byte offsets into the record; labels and texts are the view's, "
         "byte for byte. No units are given: the plug-in knows none, and numbers are what the "
         "view shows.\n\n";
}

std::string RecordSection() {
  Table table({"Offset", "Width", "Contents"});
  // Offsets and sizes are taken from the struct itself, so the table follows a change of its
  // layout. The spans show inclusive ends, hence the - 1: the register words stop one byte before
  // the stamp starts.
  const int regs = static_cast<int>(offsetof(ventaro_Data_t, regs));
  const int stamp = static_cast<int>(offsetof(ventaro_Data_t, stamp));
  table.Row({"0", std::to_string(sizeof(ventaro_Data_t::dataId)), "data id, unsigned"});
  table.Row({Span(regs, stamp - 1), std::to_string(stamp - regs),
             std::to_string(kRecordRegisterCount) +
                 " register words of the poll blocks below, each as received"});
  table.Row({Span(stamp, static_cast<int>(sizeof(ventaro_Data_t)) - 1),
             std::to_string(sizeof(ttime)),
             "time stamp of the round: year (16-bit), month, day, hour, minute, second"});
  return "## The record\n\n" + std::to_string(sizeof(ventaro_Data_t)) +
         " bytes, packed, in the host machine's byte order.\n\n" + table.Text() + "\n";
}

std::string BlockSection() {
  Table table({"Tag", "Registers", "Words", "Record offsets"});
  for (const acquisition::BlockRow& block : acquisition::kBlockPlan) {
    // Both spans are inclusive. A block of 10 words from register 100 at offset 4 covers registers
    // 100 to 109 and, at two bytes a word, offsets 4 to 23.
    table.Row({std::to_string(block.tag),
               Span(block.firstRegister, block.firstRegister + block.count - 1),
               std::to_string(block.count),
               Span(block.offset, block.offset + 2 * block.count - 1)});
  }
  return "## Poll blocks\n\nOne read of holding registers each, in this order every round; the "
         "tag is what the exchange is known by while the read is outstanding. Register r of a "
         "block lands at the block's first offset plus 2 × (r − its first register). No other "
         "register is read.\n\n" +
         table.Text() + "\n";
}

// Explains the rules in the order in which the members first use them. A rule that no member uses
// gets no row, so the section needs no list of its own.
std::string RuleSection(const std::vector<Group>& groups) {
  Table table({"Rule", "Words", "Read as", "Scale", "Numbers shown", "What the view shows"});
  std::set<Rule> listed;
  for (const Group& group : groups) {
    for (const MemberDoc& member : group.members) {
      // insert() reports false in second when the rule is already in the set, so later members
      // with the same rule are passed over.
      if (!listed.insert(member.rule).second) continue;
      const RuleNote note = NoteOf(member.rule);
      table.Row({note.name, note.words, note.sign, note.scale, note.numbers, note.how});
    }
  }
  return "## Decoding rules\n\nA scale of ÷ 10 shows the word divided by 10. Numbers are JSON "
         "reals; texts are JSON strings.\n\n" +
         table.Text() + "\n";
}

// Writes one table for each group, then describes the update time and the alarm object, which are
// not in the groups. timeExample is the text a real build made, so the format shown is the one the
// view produces.
std::string MemberSection(const std::vector<Group>& groups, const std::string& timeExample) {
  std::string text = "## Data view members\n\nThe view is one JSON object with " +
                     std::to_string(view::kViewMemberCount) +
                     " top-level members, in the order a build writes them:\n\n";
  for (const Group& group : groups) {
    Table table({"Label", "Register", "Offset", "Rule", "Scale", "Read as", "Texts"});
    for (const MemberDoc& member : group.members) {
      const RuleNote note = NoteOf(member.rule);
      table.Row({Code(member.label), member.registers, member.offset, note.name, note.scale,
                 note.sign, member.texts});
    }
    text += "### " + group.title + "\n\n" + table.Text() + "\n";
  }
  const int stamp = static_cast<int>(offsetof(ventaro_Data_t, stamp));
  text += "### Update time and alarm object\n\n- " + Code(view::kUpdateTimeKey) +
          ": a text of the record's time stamp (offsets " +
          Span(stamp, static_cast<int>(sizeof(ventaro_Data_t)) - 1) +
          ") as year-month-day hour:minute:second, each number in plain decimal without "
          "leading zeros (" +
          timeExample + " for 2024-05-07 09:03:05).\n- " + Code(view::kAlertArrayKey) +
          ": an object (not an array) with one bool per alarm flag, " +
          std::to_string(kAlarmRules.size()) +
          " members under the flags' labels, true while the alarm is present.\n\n";
  return text;
}

// Groups the alarms by register for reading, yet keeps each one's place in kAlarmRules as its
// order number, since that is the order of reporting which the text describes.
std::string AlarmSection() {
  std::string text =
      "## Alarm registers\n\nThe board's alarm bits: a bit of 1 means the alarm is present. Each "
      "shows in the view as an alarm flag and in the alarm object; in interface mode 1 each bit "
      "with an alarm id in the site's definition file is reported to the host every round, in "
      "the order given (the sequence number of the first reported is 1).\n\n";
  std::vector<int> registers;
  std::map<int, std::vector<std::size_t>> rows;
  for (std::size_t i = 0; i < kAlarmRules.size(); ++i) {
    // Indexing the map creates an empty list for a new register, so an empty list marks its first
    // appearance. The separate vector keeps the registers in that order; going through the map
    // would sort them by number.
    if (rows[kAlarmRules[i].reg].empty()) registers.push_back(kAlarmRules[i].reg);
    rows[kAlarmRules[i].reg].push_back(i);
  }
  for (int reg : registers) {
    Table table({"Bit", "Label", "Order"});
    std::set<int> used;
    for (std::size_t i : rows[reg]) {
      // The order number counts from 1 over the whole alarm table and does not restart with a new
      // register: index 0 shows as 1, index 16 as 17.
      table.Row(
          {std::to_string(kAlarmRules[i].bit), Code(kAlarmRules[i].label), std::to_string(i + 1)});
      used.insert(kAlarmRules[i].bit);
    }
    std::string unused;
    // A register has 16 bits, and those no alarm uses are named. With alarms on bits 0 to 13 the
    // list reads "14, 15".
    for (int bit = 0; bit < 16; ++bit) {
      if (used.count(bit) == 0) unused += (unused.empty() ? "" : ", ") + std::to_string(bit);
    }
    text += "### Register " + std::to_string(reg) + " (offset " +
            std::to_string(acquisition::RegisterOffset(reg)) + ")\n\n" + table.Text() +
            "\nBits without an alarm: " + unused + ".\n\n";
  }
  return text;
}

// What a set-point's word is for a value the view shows.
std::string WordFor(const view::MemberRow& row, const RuleNote& note) {
  // A text has no divisor, so it must return before the divisor is read below. The other rules
  // passed in need one: rules described by texts, such as a switch, leave it empty. With a divisor
  // of 10, a shown 21.5 becomes the word 215, and -1.5 becomes -15, which is 65521 as a 16-bit
  // word.
  if (row.rule == Rule::kText) return "the value of the text's row";
  const std::string scaled =
      note.divisor == 1 ? "the value" : "the value × " + std::to_string(*note.divisor);
  return scaled + (note.isSigned ? ", in two's complement" : "");
}

// As in WordFor, the text rule leaves first because it has no divisor. For numbers the step is
// what one count of the word is worth: a divisor of 10 gives "steps of 0.1".
std::string ValuesOf(const view::MemberRow& row, const RuleNote& note) {
  if (row.rule == Rule::kText) return TextsOf(*row.texts);
  const std::string step =
      note.divisor == 1 ? "whole numbers" : "steps of " + NumberText(1.0 / *note.divisor);
  return note.numbers + ", " + step;
}

// Goes through the register numbers from the lowest to the highest instead of through the table
// rows, so the rows come out sorted and the gaps between settings become visible.
std::string SetPointSection() {
  int first = view::kSettingMembers.front().reg;
  int last = first;
  for (const view::MemberRow& row : view::kSettingMembers) {
    first = std::min(first, row.reg);
    last = std::max(last, row.reg);
  }
  Table table({"Register", "Offset", "Label", "Rule", "Values the view shows", "Word for a value"});
  // The loop header has no step because a pass may cover several registers. Both branches must
  // move reg forward, or the loop would not end.
  for (int reg = first; reg <= last;) {
    const auto row = std::find_if(view::kSettingMembers.begin(), view::kSettingMembers.end(),
                                  [reg](const view::MemberRow& r) { return r.reg == reg; });
    if (row == view::kSettingMembers.end()) {
      // Stretches the gap while the next register has no row either, so that a run becomes one
      // line: with settings at 10 and 14 the gap reads "11 to 13". It ends before last, because
      // last is itself the register of a setting.
      int end = reg;
      while (end + 1 <= last &&
             std::none_of(view::kSettingMembers.begin(), view::kSettingMembers.end(),
                          [end](const view::MemberRow& r) { return r.reg == end + 1; })) {
        ++end;
      }
      table.Row({Span(reg, end), "—", "not read, not shown", "—", "—", "—"});
      reg = end + 1;
      continue;
    }
    const RuleNote note = NoteOf(row->rule);
    table.Row({std::to_string(reg), std::to_string(row->offset), Code(row->label), note.name,
               ValuesOf(*row, note), WordFor(*row, note)});
    ++reg;
  }
  return "## Set-point registers " + Span(first, last) +
         "\n\nThe board's working parameters. The plug-in reads the registers with a label "
         "every round and shows them in the view; it writes a register only when the host "
         "commands a write (codes 206 and 210), and knows nothing of a register without a "
         "label. `ventaro-host --set LABEL=VALUE` writes one by its label, the word made from "
         "the value by the view's rule in reverse.\n\n" +
         table.Text();
}

}  // namespace

int main() {
  try {
    const std::vector<Group> groups = ViewGroups();
    const KeyRecorder keys = WalkViewKeys();
    // Comes before the first output, so a mismatch leaves standard output empty and shows only as
    // a message and exit status 1.
    CheckAgainstView(groups, keys);
    std::cout << Heading() << RecordSection() << BlockSection() << RuleSection(groups)
              << MemberSection(groups, keys.updateTime) << AlarmSection() << SetPointSection();
    // The flush forces out buffered text and reveals a failed write, such as on a full disk, which
    // then gives status 1 instead of a document cut short with status 0.
    return std::cout.flush() ? 0 : 1;
  } catch (const std::exception& error) {
    std::cerr << "ventaro-register-map: " << error.what() << "\n";
    return 1;
  }
}

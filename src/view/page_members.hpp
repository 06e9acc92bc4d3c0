#pragma once
#include <array>
#include <cstddef>
#include <stdexcept>

#include "view/member_rows.hpp"

namespace view {

// The fresh-air units and the meters each publish the same registers on a
// page of their own; their members are labelled prefix, page number, suffix.

// One member of every page: its register is the page's first plus word.
struct PageRow {
  const char* suffix;
  int word;
  Rule rule;
  const TextTable* texts = nullptr;  // kText only
  int bit = 0;                       // kSwitch only
};

// Room for the longest page label and its terminator.
inline constexpr std::size_t kPageLabelCapacity = 48;

// Page labels are spelt out at compile time: the data view keeps pointers to
// its keys, so they live as long as the library.
struct PageLabel {
  char text[kPageLabelCapacity];
};

constexpr PageLabel JoinPageLabel(const char* prefix, int number, const char* suffix) {
  if (number < 1 || number > 9) throw std::logic_error("page numbers are one digit");
  const char digit[] = {static_cast<char>('0' + number), '\0'};
  const char* const parts[] = {prefix, digit, suffix};
  PageLabel label{};
  std::size_t length = 0;
  for (const char* part : parts) {
    for (; *part != '\0'; ++part) {
      if (length + 1 == kPageLabelCapacity) throw std::logic_error("page label too long");
      label.text[length++] = *part;
    }
  }
  return label;
}

constexpr bool SameText(const char* a, const char* b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// One page of the board: where it starts, where it lands in the record, its
// members' labels and the alarm rows of its registers.
template <std::size_t Rows>
struct Page {
  int firstRegister;
  int offset;
  std::array<PageLabel, Rows> labels;
  AlarmSpan alarms;
};

// Registers a page spans on the board.
inline constexpr int kPageRegisters = 256;

template <std::size_t Rows>
constexpr Page<Rows> MakePage(const char* prefix, int number, int firstRegister,
                              const std::array<PageRow, Rows>& rows) {
  Page<Rows> page{firstRegister, acquisition::RegisterOffset(firstRegister), {}, {}};
  for (std::size_t i = 0; i < Rows; ++i) {
    page.labels[i] = JoinPageLabel(prefix, number, rows[i].suffix);
  }
  page.alarms = AlarmRowsIn(firstRegister, firstRegister + kPageRegisters - 1);
  return page;
}

// Every word of the page is polled and lies at its place in the page's run of
// the record, and each alarm row on the page is its kAlarmFlags member, under
// the same label.
template <std::size_t Pages, std::size_t Rows>
constexpr bool PagesArePolled(const std::array<Page<Rows>, Pages>& pages,
                              const std::array<PageRow, Rows>& rows) {
  for (const Page<Rows>& page : pages) {
    if (page.offset < 0) return false;
    std::size_t alarmRows = 0;
    for (std::size_t i = 0; i < Rows; ++i) {
      const PageRow& row = rows[i];
      for (int w = row.word; w < row.word + WordsOf(row.rule); ++w) {
        if (acquisition::RegisterOffset(page.firstRegister + w) != page.offset + 2 * w)
          return false;
      }
      if (row.rule == Rule::kText && row.texts->count == 0) return false;
      if (row.rule != Rule::kAlarmFlags) continue;
      if (page.alarms.count != 1) return false;
      const AlarmRule& alarm = kAlarmRules[page.alarms.first];
      if (alarm.reg != page.firstRegister + row.word ||
          !SameText(alarm.label, page.labels[i].text)) {
        return false;
      }
      ++alarmRows;
    }
    if (alarmRows != page.alarms.count) return false;
  }
  return true;
}

}  // namespace view

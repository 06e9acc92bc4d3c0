#pragma once
#include <array>

#include "acquisition/data_record.hpp"
#include "plugin/command_codes.hpp"

namespace acquisition {

// One poll read: the tag held in tab_ while it is outstanding, the holding
// registers it covers and where they land in the record.
struct BlockRow {
  int tag;
  int firstRegister;
  int count;
  int offset;
};

// The board's register list, read in this order every round.
inline constexpr std::array<BlockRow, 19> kBlockPlan = {{
    {11, 0, 2, 4},        // run mode, machine type
    {12, 5, 1, 8},        // air-conditioner linkage mode
    {13, 7, 1, 10},       // dust-removal method
    {14, 15, 9, 12},      // run/linkage state, alarm bits 17 and 18, climate
    {15, 25, 13, 30},     // unit counts, switches, cloud, meters, hours
    {16, 39, 4, 56},      // dust removal running, pressure, filter life, PM2.5
    {17, 96, 7, 64},      // linkage set-points
    {18, 104, 5, 78},     // protection temperatures, interval, period
    {19, 110, 8, 88},     // dust-removal settings
    {20, 121, 2, 104},    // indoor probe addresses
    {21, 129, 3, 108},    // PM2.5 limit, timed start and stop
    {22, 256, 5, 114},    // fresh-air unit 1
    {23, 512, 5, 124},    // fresh-air unit 2
    {24, 768, 5, 134},    // fresh-air unit 3
    {25, 1024, 5, 144},   // fresh-air unit 4
    {26, 1280, 5, 154},   // fresh-air unit 5
    {27, 4096, 12, 164},  // meter 1
    {28, 4352, 12, 188},  // meter 2
    {29, 4608, 12, 212},  // meter 3
}};

inline constexpr int kFirstBlockTag = 11;
inline constexpr int kLastBlockTag = 29;

constexpr bool BlockPlanIsContiguous() {
  int offset = static_cast<int>(offsetof(ventaro_Data_t, regs));
  int tag = kFirstBlockTag;
  int words = 0;
  for (const BlockRow& row : kBlockPlan) {
    if (row.tag != tag++ || row.offset != offset) return false;
    offset += 2 * row.count;
    words += row.count;
  }
  return offset == static_cast<int>(offsetof(ventaro_Data_t, stamp)) &&
         words == kRecordRegisterCount && tag == kLastBlockTag + 1;
}
static_assert(BlockPlanIsContiguous(), "blocks fill offsets 4 to 235 in tag order");

// Record offset of a polled register, or -1 for a register no block reads.
constexpr int RegisterOffset(int reg) {
  for (const BlockRow& row : kBlockPlan) {
    if (reg >= row.firstRegister && reg < row.firstRegister + row.count) {
      return row.offset + 2 * (reg - row.firstRegister);
    }
  }
  return -1;
}

// The block read under a tag, or nullptr for a tag outside the plan.
constexpr const BlockRow* BlockForTag(int tag) {
  if (tag < kFirstBlockTag || tag > kLastBlockTag) return nullptr;
  return &kBlockPlan[static_cast<std::size_t>(tag - kFirstBlockTag)];
}

// A command takes over tab_ with the code the host issued it under, so the
// acknowledgement of a register write comes back tagged with its code.
inline constexpr int kWriteSingleAckTag = kCodeWriteSingle;
inline constexpr int kWriteMultipleAckTag = kCodeWriteMultiple;
static_assert(BlockForTag(kWriteSingleAckTag) == nullptr &&
                  BlockForTag(kWriteMultipleAckTag) == nullptr,
              "a write's acknowledgement is never taken for a block");

static_assert(RegisterOffset(4096) == 164 && RegisterOffset(4107) == 186 &&
                  RegisterOffset(1284) == 162 && RegisterOffset(24) == -1,
              "unit and meter pages land where the host's record expects them");

}  // namespace acquisition

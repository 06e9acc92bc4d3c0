#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plugin/host/ttime.hpp"

constexpr int kRecordRegisterCount = 116;

// The board's record as the host stores it: data id, the 116 polled register
// words and the round's local time stamp, packed, native byte order.
#pragma pack(push, 1)
struct ventaro_Data_t {
  std::uint32_t dataId;
  std::uint16_t regs[kRecordRegisterCount];
  ttime stamp;
};
#pragma pack(pop)

static_assert(sizeof(ventaro_Data_t) == 243, "the stored record is 243 bytes");
static_assert(offsetof(ventaro_Data_t, regs) == 4, "register words start at offset 4");
static_assert(offsetof(ventaro_Data_t, stamp) == 236, "time stamp starts at offset 236");

// The 16-bit word stored at a record byte offset (4 to 234).
inline std::uint16_t RecordWord(const ventaro_Data_t& record, int offset) {
  std::uint16_t word;
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof word);
  return word;
}

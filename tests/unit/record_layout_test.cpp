/*
 * Pins down the byte layout of the stored record and the mapping from register numbers to offsets
 * in it. The record is sent and saved as raw bytes, so a moved field changes what its readers see.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "acquisition/block_plan.hpp"

TEST(RecordLayout, OffsetsOfTheStoredRecord) {
  // Four bytes of id, 232 of registers (116 words) and seven of stamp make 243, with no padding.
  EXPECT_EQ(sizeof(ventaro_Data_t), 243u);
  EXPECT_EQ(offsetof(ventaro_Data_t, dataId), 0u);
  EXPECT_EQ(offsetof(ventaro_Data_t, regs), 4u);
  EXPECT_EQ(offsetof(ventaro_Data_t, stamp), 236u);
  EXPECT_EQ(offsetof(ventaro_Data_t, stamp) + offsetof(ttime, month), 238u);
  EXPECT_EQ(offsetof(ventaro_Data_t, stamp) + offsetof(ttime, second), 242u);
}

TEST(RecordLayout, RegistersLandWhereTheBlockPlanPutsThem) {
  struct Case {
    int reg;
    int offset;
  };
  // Blocks are packed without their gaps: register 5 follows register 1 directly, at 8 after 6. A
  // register outside the blocks gives -1.
  const Case cases[] = {{0, 4},      {1, 6},      {5, 8},      {7, 10},     {15, 12},
                        {17, 16},    {18, 18},    {41, 60},    {131, 112},  {256, 114},
                        {259, 120},  {515, 130},  {1283, 160}, {1284, 162}, {4096, 164},
                        {4107, 186}, {4352, 188}, {4619, 234}, {2, -1},     {24, -1},
                        {103, -1},   {4108, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(acquisition::RegisterOffset(c.reg), c.offset) << "register " << c.reg;
}

TEST(RecordLayout, WordsAreInNativeByteOrder) {
  ventaro_Data_t record{};
  record.regs[0] = 0x0102;
  record.regs[1] = 0x0304;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  // Low byte first, as on a little-endian host.
  EXPECT_EQ(bytes[4], 0x02);
  EXPECT_EQ(bytes[5], 0x01);
  EXPECT_EQ(bytes[6], 0x04);
  EXPECT_EQ(bytes[7], 0x03);
  EXPECT_EQ(RecordWord(record, 4), 0x0102);
}

#include <gtest/gtest.h>

#include "plugin/ventaro.hpp"

// What the plug-in itself sets on a new device: the host opens the line with
// these settings before the first round, and a record stored before any
// round must not carry stray bytes.
TEST(DeviceConstruction, LineSettingsAndAnEmptyRecord) {
  ventaro device;
  EXPECT_EQ(device.DeviceType(), "ventaro");
  EXPECT_EQ(device.baudRate_, 9600);
  EXPECT_EQ(device.portOption_, 1u);
  EXPECT_EQ(device.modbusOption_, 1u);
  EXPECT_EQ(device.b_mode_, 1);
  EXPECT_EQ(device.writeResult_, -1);
  EXPECT_EQ(device.expectedEcho_, -1);
  const unsigned char* bytes = device.RecordBytes();
  for (unsigned i = 0; i < sizeof device.data_; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

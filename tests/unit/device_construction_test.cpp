#include <gtest/gtest.h>

#include "plugin/ventaro.hpp"
#include "plugin/ventaro_provider.hpp"

extern "C" ProviderList get_providers();

TEST(DeviceConstruction, DefaultsOfANewDevice) {
  ventaro device;
  EXPECT_EQ(device.DeviceType(), "ventaro");
  EXPECT_EQ(device.baudRate_, 9600);
  EXPECT_EQ(device.portOption_, 1u);
  EXPECT_EQ(device.modbusOption_, 1u);
  EXPECT_EQ(device.b_mode_, 1);
  EXPECT_EQ(device.writeResult_, -1);
  EXPECT_EQ(device.expectedEcho_, -1);
  EXPECT_TRUE(device.dataView_.isNull());
  EXPECT_TRUE(device.viewStamp_.is_not_a_date_time());
  EXPECT_FALSE(device.dataValid_);
  EXPECT_TRUE(device.aiSignalMap_.empty());
  EXPECT_TRUE(device.alarmSignalIdMap_.empty());
  EXPECT_TRUE(device.thresholdAlarmIdMap_.empty());
  EXPECT_TRUE(device.thresholdSignalNameMap_.empty());
  EXPECT_TRUE(device.upThresholdMap_.empty() && device.up2ThresholdMap_.empty() &&
              device.lowThresholdMap_.empty() && device.low2ThresholdMap_.empty());
  const unsigned char* bytes = device.RecordBytes();
  for (unsigned i = 0; i < sizeof device.data_; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(DeviceConstruction, HasNoChildDevices) {
  ventaro device;
  EXPECT_EQ(device.GetChildVDevice(0), nullptr);
  EXPECT_EQ(device.GetChildVDevice(7), nullptr);
  EXPECT_TRUE(device.GetAllChildVDevices().empty());
}

TEST(DeviceConstruction, EachProviderCallYieldsANewProvider) {
  ProviderList first = get_providers();
  ProviderList second = get_providers();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first[0].get(), second[0].get());
  EXPECT_NE(dynamic_cast<ventaroProvider*>(first[0].get()), nullptr);

  std::unique_ptr<QZNVDevice> a(first[0]->create());
  std::unique_ptr<QZNVDevice> b(first[0]->create());
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->DeviceType(), "ventaro");
}

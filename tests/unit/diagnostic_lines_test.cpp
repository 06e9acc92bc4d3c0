#include <gtest/gtest.h>

#include <ios>
#include <iostream>
#include <locale>
#include <string>

#include "support/alarm_bits.hpp"
#include "unit/config_fixture.hpp"
#include "vhost/device_hooks.hpp"

using config_test::ParseJson;
using test_support::StdoutCapture;

namespace {

// A locale as a host for a German-speaking site might set: digits grouped in
// threes by a dot, a decimal comma.
struct GroupedDigits : std::numpunct<char> {
  char do_thousands_sep() const override { return '.'; }
  char do_decimal_point() const override { return ','; }
  std::string do_grouping() const override { return "\3"; }
};

// The host owns std::cout and may leave it, and the global locale, as it
// likes; the plug-in's lines read the same whatever it did.
class DiagnosticLines : public config_test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    savedFlags_ = std::cout.flags();
    savedCoutLocale_ = std::cout.getloc();
    const std::locale grouped(std::locale::classic(), new GroupedDigits);
    savedGlobal_ = std::locale::global(grouped);
    std::cout.imbue(grouped);
    std::cout << std::hex << std::showbase << std::uppercase << std::showpos;
    vhost::AssignDataId(*device, 1234);
  }
  void TearDown() override {
    std::cout.flags(savedFlags_);
    std::cout.imbue(savedCoutLocale_);
    std::locale::global(savedGlobal_);
    ConfigFixture::TearDown();
  }

  std::ios_base::fmtflags savedFlags_{};
  std::locale savedCoutLocale_;
  std::locale savedGlobal_;
};

TEST_F(DiagnosticLines, ReadTheSameWhateverTheHostDidToStdout) {
  device->signalLevelMap_["s1"] = 1234;
  device->signalValueMap_["s1"] = 1234.5f;
  device->signalValueMap_["s2"] = 1234567.0f;
  StdoutCapture out;
  device->InitSetting(ParseJson(R"({"appSetting":{"b_mode":"3"},"thresholdSetting":{
      "s1":{"ID":"7","SignalNumber":"1"},"s2":{"NMAlarmID":"N","ID":"8","SignalNumber":"2"}}})"));
  device->LoadDefinitionFile("no-ending");
  int written = 0;
  char buffer[4];
  device->DeviceIoControl(1234, nullptr, 0, buffer, sizeof buffer, written);
  device->b_mode_ = 1;
  for (const auto& alarm : test_support::kBoardAlarmBits) {
    device->alarmSignalIdMap_[alarm.label] = "A1";
  }
  EXPECT_TRUE(RunRound());
  EXPECT_EQ(out.Take(),
            "InitSetting 1234 b_mode_:3\n"
            "here 1\nhere 2\n"
            "here s1\n1234 NMAlarmID is missing\nmobile:s1:;7;1; level:1234 value:1234.5\n"
            "here s2\nmobile:s2:N;8;2; level:0 value:1.23457e+06\n"
            "AI 1234\n"
            "ventaro::DeviceIoControl 1234\n"
            "rvSize is 28\n");
}

}  // namespace

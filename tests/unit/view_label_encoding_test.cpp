#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>
#include <string>
#include <vector>

#include "support/device_fixture.hpp"

using test_support::DeviceFixture;
using test_support::StdoutCapture;

namespace {

class ViewLabelEncoding : public DeviceFixture {
 protected:
  Json::Value ViewAsTheHostReadsIt() {
    std::vector<char> text(1 << 16);
    int written = 0;
    EXPECT_EQ(device->DeviceIoControl(801, nullptr, 0, text.data(), static_cast<int>(text.size()),
                                      written),
              0);
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value view;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + written, &view, &errors)) << errors;
    return view;
  }
};

// A definition file saved in another encoding, or with a damaged byte, names
// labels that are no UTF-8. E6 DC 89 is none, but the JSON library writes it
// as U+6709, the 有 of 电表3有功功率: the view text would carry that label
// twice, and the host would read meter 3's power as null.
TEST_F(ViewLabelEncoding, AMalformedLabelDoesNotShadowAMemberInTheViewText) {
  const std::string damaged = "电表3\xE6\xDC\x89功功率";
  device->aiSignalMap_ = {{damaged, {"T00300000060", "电表3有功功率"}},
                          {"无此信号", {"T00300000061", "无此信号"}}};
  SetRegister(4612, 0);
  SetRegister(4613, 12345);
  StdoutCapture out;
  ASSERT_TRUE(RunRound());
  const Json::Value view = ViewAsTheHostReadsIt();
  out.Take();

  EXPECT_DOUBLE_EQ(view["电表3有功功率"].asDouble(), 123.45);
  EXPECT_FALSE(device->dataView_.isMember(damaged));
  ASSERT_TRUE(view.isMember("无此信号"));
  EXPECT_TRUE(view["无此信号"].isNull());
}

}  // namespace

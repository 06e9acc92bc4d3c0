#pragma once
#include <json/value.h>

#include "support/device_fixture.hpp"

namespace test_support {

// A device whose data view is built from the board after each round.
class ViewFixture : public DeviceFixture {
 protected:
  // Runs a round and builds the view, as a data request after the round does.
  const Json::Value& RoundAndView() {
    EXPECT_TRUE(RunRound());
    device->GenJsonData();
    return device->dataView_;
  }
};

}  // namespace test_support

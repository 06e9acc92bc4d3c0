#include "alarm/ordered_members.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Keys that sort apart only late, by length, and by bytes above 0x7F.
Json::Value Object() {
  Json::Value object(Json::objectValue);
  for (const char* key : {"", "a", "ab", "abc", "b", "室内温度", "室外温度", "室外温度2"}) {
    object[key] = key;
  }
  return object;
}

// Asked for with a count that makes it search each key, and with one that
// makes it pass over the object once: the same members either way, and a
// missing key inserted between two searches, as the round's check does,
// neither hides a later member nor comes back as found.
TEST(OrderedMembers, FindsEachKeyAndKeepsItsPlaceWhenAMissingOneIsInserted) {
  const std::vector<std::string> keys = {"",         "aa",       "ab",        "abcd", "b",
                                         "室内湿度", "室外温度", "室外温度2", "\xff"};
  const std::vector<std::string> missing = {"aa", "abcd", "室内湿度", "\xff"};
  for (std::size_t announced : {std::size_t{1}, keys.size()}) {
    SCOPED_TRACE(announced);
    Json::Value object = Object();
    OrderedMembers members(object, announced);
    for (const std::string& key : keys) {
      const Json::Value* found = members.Find(key);
      const bool isMissing = std::find(missing.begin(), missing.end(), key) != missing.end();
      if (isMissing) {
        EXPECT_EQ(found, nullptr) << key;
        object[key];
      } else {
        EXPECT_EQ(found, object.find(key.data(), key.data() + key.size())) << key;
      }
    }

    EXPECT_EQ(object.size(), 8u + missing.size());
    for (const std::string& key : missing) EXPECT_TRUE(object[key].isNull()) << key;
    for (const char* key : {"a", "abc", "室内温度"}) EXPECT_EQ(object[key].asString(), key);
  }
}

}  // namespace

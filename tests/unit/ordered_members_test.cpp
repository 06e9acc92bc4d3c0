#include "alarm/ordered_members.hpp"

#include <gtest/gtest.h>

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
// makes it pass over the object once: the same members either way, and the
// missing keys inserted as null between the others.
TEST(OrderedMembers, EachKeyGetsItsOwnMemberAndAMissingOneComesInAsNull) {
  const std::vector<std::string> keys = {"",         "aa",       "ab",        "abcd", "b",
                                         "室内湿度", "室外温度", "室外温度2", "\xff"};
  const std::vector<std::string> missing = {"aa", "abcd", "室内湿度", "\xff"};
  for (std::size_t announced : {std::size_t{1}, keys.size()}) {
    SCOPED_TRACE(announced);
    Json::Value object = Object();
    std::vector<const Json::Value*> found;
    OrderedMembers members(object, announced);
    for (const std::string& key : keys) found.push_back(&members[key]);

    EXPECT_EQ(object.size(), 8u + missing.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(found[i], object.find(keys[i].data(), keys[i].data() + keys[i].size())) << keys[i];
    }
    for (const std::string& key : missing) EXPECT_TRUE(object[key].isNull()) << key;
    for (const char* key : {"a", "abc", "室内温度"}) EXPECT_EQ(object[key].asString(), key);
  }
}

}  // namespace

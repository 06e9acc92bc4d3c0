#pragma once
#include <json/value.h>

#include <cstddef>
#include <string>
#include <string_view>

// Members of a JSON object for keys asked for in ascending bytewise order.
// The JSON library keeps an object's members in that order too, so each
// key's member lies at or after the previous one, and many keys are found in
// one pass over the object. A tree search costs about as much as stepping
// past five members, so for few keys each is searched instead. A caller may
// insert a key that the object lacks between two searches: the insertion
// leaves the pass where it stood. The object must not change otherwise while
// the cursor is in use.
class OrderedMembers {
 public:
  // keys: how many keys will be asked for.
  OrderedMembers(Json::Value& object, std::size_t keys) : object_(object) {
    constexpr std::size_t kMembersPerSearch = 5;
    if (!object.isObject() || keys * kMembersPerSearch < object.size()) return;
    at_ = object.begin();
    end_ = object.end();
  }

  // The member under key, or nullptr when the object lacks it; key follows
  // the previous key asked for.
  const Json::Value* Find(const std::string& key) {
    const std::string_view wanted(key);
    for (; at_ != end_; ++at_) {
      const char* nameEnd = nullptr;
      const char* name = at_.memberName(&nameEnd);
      const std::string_view found(name, static_cast<std::size_t>(nameEnd - name));
      if (found < wanted) continue;
      if (found != wanted) return nullptr;
      Json::Value& member = *at_;
      ++at_;
      return &member;
    }
    return object_.find(key.data(), key.data() + key.size());
  }

 private:
  Json::Value& object_;
  Json::Value::iterator at_;
  Json::Value::iterator end_;
};

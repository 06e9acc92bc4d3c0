#pragma once
#include <json/value.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace view {

// The keys one object of the view is written under, in write order, and
// the same keys in the order the JSON library keeps an object's members
// (bytewise, a prefix first).
template <std::size_t N>
class KeyPlan {
 public:
  explicit KeyPlan(const std::array<const char*, N>& keys) {
    for (std::size_t i = 0; i < N; ++i) {
      keys_[i] = keys[i];
      sorted_[i] = i;
    }
    std::sort(sorted_.begin(), sorted_.end(),
              [this](std::size_t a, std::size_t b) { return keys_[a] < keys_[b]; });
  }

  const std::array<std::string_view, N>& Keys() const { return keys_; }
  const std::array<std::size_t, N>& SortedOrder() const { return sorted_; }

 private:
  std::array<std::string_view, N> keys_;
  std::array<std::size_t, N> sorted_;
};

// The members of an object under a plan's keys. A tree search per key costs
// more than the rest of a build, so they are found in one ordered pass over
// the object; Next() then hands them out in write order and inserts a member
// the object lacks. Members under other keys are passed over. A member this
// plan inserted keeps the plan's key text itself, so it is known by address.
// A member the pass misses is still found by Next()'s lookup.
template <std::size_t N>
class MemberSlots {
 public:
  MemberSlots(const KeyPlan<N>& plan, Json::Value& object) : plan_(plan), object_(object) {
    slots_.fill(nullptr);
    if (!object.isObject()) return;
    auto member = object.begin();
    const auto end = object.end();
    for (std::size_t index : plan.SortedOrder()) {
      const std::string_view key = plan.Keys()[index];
      for (; member != end; ++member) {
        const char* nameEnd = nullptr;
        const char* name = member.memberName(&nameEnd);
        if (name != key.data()) {
          const std::string_view found(name, static_cast<std::size_t>(nameEnd - name));
          if (found < key) continue;
          if (found != key) break;
        }
        slots_[index] = &*member;
        ++member;
        break;
      }
    }
  }

  Json::Value& Next() {
    const std::size_t index = next_++;
    if (slots_[index] != nullptr) return *slots_[index];
    return object_[Json::StaticString(plan_.Keys()[index].data())];
  }

 private:
  const KeyPlan<N>& plan_;
  Json::Value& object_;
  std::array<Json::Value*, N> slots_;
  std::size_t next_ = 0;
};

}  // namespace view

#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>

// The host files the threshold check of an analog signal under a sibling of
// the signal's id: the same id with these characters replaced.
struct IdReplacement {
  std::size_t position;
  char character;
};
inline constexpr std::array<IdReplacement, 2> kThresholdIdReplacements{{{3, '6'}, {8, '1'}}};

// None for an id too short to carry both characters; such a signal gets no
// threshold check rather than one filed under a wrong id.
inline std::optional<std::string> ThresholdSignalId(const std::string& signalId) {
  std::string derived = signalId;
  for (const IdReplacement& r : kThresholdIdReplacements) {
    if (r.position >= derived.size()) return std::nullopt;
    derived[r.position] = r.character;
  }
  return derived;
}

#pragma once
#include <string>
#include <utility>

// An AI value is "signal id,signal name"; the name may hold further commas.
// A value without a comma serves as both id and name.
inline std::pair<std::string, std::string> SplitSignalText(const std::string& text) {
  const std::string::size_type comma = text.find(',');
  if (comma == std::string::npos) return {text, text};
  return {text.substr(0, comma), text.substr(comma + 1)};
}

// An ALARM value is the alarm id, optionally followed by a comma and a note.
inline std::string AlarmIdOf(const std::string& text) {
  return text.substr(0, text.find(','));
}

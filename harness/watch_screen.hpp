#pragma once
#include <json/value.h>

#include <map>
#include <string>
#include <vector>

// The live screen of --watch: what a person at the board looks at while
// commissioning it. The view grouped as the board is (general, site, the
// five fresh-air units side by side, the three meters side by side, the
// settings), values that changed in the last round marked, the alarms
// standing with the time each was raised, and the line's statistics.
class WatchScreen {
 public:
  // header: what is polled, e.g. "tcp 127.0.0.1:1502 unit 1".
  explicit WatchScreen(std::string header) : header_(std::move(header)) {}

  // A completed round's view, seen at time (local ISO 8601).
  void Update(const Json::Value& view, const std::string& time);
  // The status line of the last round and the summary lines so far.
  void SetStatus(std::string roundLine, std::vector<std::string> statistics) {
    roundLine_ = std::move(roundLine);
    statistics_ = std::move(statistics);
  }
  // Lines the harness would write on standard error (the configuration, its
  // warnings, hints), shown on the screen since it covers the terminal.
  void AddNote(std::string note) { notes_.push_back(std::move(note)); }

  // The whole screen. ansi: colours and marks for a terminal, beginning with
  // the sequence that clears it; otherwise plain text, changed values
  // followed by "*". width: columns of the terminal.
  std::string Render(bool ansi, int width) const;

 private:
  std::string header_;
  Json::Value view_;
  std::map<std::string, bool> changed_;
  std::map<std::string, std::string> raisedAt_;  // alarm label to the time it was first seen
  std::string viewTime_;
  std::string roundLine_;
  std::vector<std::string> statistics_;
  std::vector<std::string> notes_;
};

// Columns a UTF-8 text takes on a terminal: CJK characters take two.
int DisplayWidth(const std::string& text);

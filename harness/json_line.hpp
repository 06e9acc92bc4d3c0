#pragma once
#include <string>
#include <vector>

// The harness's machine-readable lines are JSON objects. In site mode every
// line also tells which board it is about; members such as these go first,
// before the line's own.

// One member as its name and its value's JSON text, e.g. {"data_id", "101"}
// or {"line", "\"room-a\""}.
struct LineMember {
  std::string name;
  std::string json;
};

// The members a line starts with: its "time" (local ISO 8601, see
// local_time.hpp), then the board's origin members in site mode.
std::vector<LineMember> Timed(const std::string& time, const std::vector<LineMember>& origin);

// objectText (a JSON object) with the members put in front of its own; the
// text unchanged when there are none.
std::string WithMembers(const std::vector<LineMember>& members, const std::string& objectText);

// A data view line: {MEMBERS...,"view":VIEW}, the view's JSON text as it is
// without members.
std::string ViewLine(const std::vector<LineMember>& members, const std::string& viewJson);

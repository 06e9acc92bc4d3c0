/*
 * Puts extra members at the front of JSON objects by splicing text, without parsing the object.
 */
#include "json_line.hpp"

#include "json_text.hpp"

namespace {

// Only names are quoted and escaped here; each json value must already be valid JSON text.
std::string MemberText(const std::vector<LineMember>& members) {
  std::string text;
  for (const LineMember& m : members) {
    if (!text.empty()) text += ',';
    text += JsonString(m.name) + ":" + m.json;
  }
  return text;
}

}  // namespace

std::vector<LineMember> Timed(const std::string& time, const std::vector<LineMember>& origin) {
  std::vector<LineMember> members{{"time", JsonString(time)}};
  members.insert(members.end(), origin.begin(), origin.end());
  return members;
}

std::string WithMembers(const std::vector<LineMember>& members, const std::string& objectText) {
  if (members.empty()) return objectText;
  const std::size_t open = objectText.find('{');
  if (open == std::string::npos) return "{" + MemberText(members) + "}";
  // An empty object must get no comma after the new members: with data_id 101, {"a":1} becomes
  // {"data_id":101,"a":1}, while {} becomes {"data_id":101}.
  const std::size_t first = objectText.find_first_not_of(" \t", open + 1);
  const bool empty = first != std::string::npos && objectText[first] == '}';
  return objectText.substr(0, open + 1) + MemberText(members) + (empty ? "" : ",") +
         objectText.substr(open + 1);
}

std::string ViewLine(const std::vector<LineMember>& members, const std::string& viewJson) {
  if (members.empty()) return viewJson;
  return "{" + MemberText(members) + ",\"view\":" + viewJson + "}";
}

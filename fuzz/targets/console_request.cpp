// The console's request handlers with any request a client may send: the
// method, the path and query, the headers and the body, under each access
// setting. Every answer must be a status of 2xx to 5xx; every refusal a JSON
// error; a write may reach the host only when the answer says it was taken.
//
// Input: a flags byte (bit 0: the console has a token, bit 1: writes
// allowed, bit 2: the request carries the right bearer token, bit 3: the
// set-point ends at once), then text: the request line "METHOD PATH?QUERY",
// header lines "name: value", an empty line, the body.
#include <json/reader.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "console_state.hpp"
#include "router.hpp"
#include "support/entry_guard.hpp"
#include "support/fuzz_input.hpp"

namespace {

// Used for both the console's access setting and the request's bearer header, so the two match
// when flag bits 0 and 2 are set.
constexpr const char* kToken = "fuzz-token-0123456789";

// Plays the host behind the router: it offers fixed set-points, counts the writes that reach it
// and reports any request the router should have stopped.
class Backend : public console::ConsoleBackend {
 public:
  bool endsAtOnce = false;
  int submitted = 0;
  std::vector<console::SetpointOffer> Setpoints(std::uint32_t) const override {
    return {{"空调联动温度", -20, 60, 0.1, {}},
            {"联动切换间隔", 0, 65535, 1, {}},
            {"除尘时停机", 0, 0, 1, {"否", "是"}}};
  }
  void SubmitSetpoint(const console::SetpointRequest& request,
                      std::function<void(const console::SetpointOutcome&)> done) override {
    const bool text = request.value == "否" || request.value == "是";
    char* end = nullptr;
    const double number = std::strtod(request.value.c_str(), &end);
    // The limits span both numeric offers above, -20 from the first and 65535 from the second,
    // since the label is not looked at. "26.5" passes; "26.5x" stops strtod at the x and is a
    // finding.
    if (!text && (*end != '\0' || number < -20 || number > 65535)) {
      Finding("a value no set-point takes was queued");
    }
    ++submitted;
    // Without endsAtOnce, done is never called, so the router has to answer with no outcome at
    // hand.
    if (endsAtOnce) done({true, 1, "", "26.5"});
  }
  bool HasHistory() const override { return true; }
  console::HistoryAnswer QueryHistory(const console::HistoryQuery& query) const override {
    // A query for a single instant (to equal to from) is in order; a step below 1, a reversed
    // range or no labels is not.
    if (query.step < 1 || query.to < query.from || query.labels.empty()) {
      Finding("a history query passed its checks unchecked");
    }
    console::HistoryAnswer answer;
    answer.ok = true;
    for (const std::string& label : query.labels) answer.series.push_back({label, {}});
    return answer;
  }
};

// Cuts the first line off text and returns it without its line end, "\n" or "\r\n". The last line
// leaves text empty, so an empty result means a blank line or the end, and either one ends the
// header loop in ReadRequest().
std::string Line(std::string& text) {
  const std::size_t end = text.find('\n');
  std::string line = text.substr(0, end);
  text = end == std::string::npos ? "" : text.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

console::HttpRequest ReadRequest(std::string text, bool bearer) {
  console::HttpRequest request;
  const std::string first = Line(text);
  const std::size_t space = first.find(' ');
  request.method = first.substr(0, space);
  // npos + 1 is 0, so without the check a line with no space would serve as method and target
  // both.
  const std::string target = space == std::string::npos ? "" : first.substr(space + 1);
  const std::size_t query = target.find('?');
  request.path = target.substr(0, query);
  std::string rest = query == std::string::npos ? "" : target.substr(query + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string pair = rest.substr(0, amp);
    const std::size_t eq = pair.find('=');
    // Nothing is decoded, and odd pairs are passed on: "a=1&&b" gives a with "1", an empty name
    // with "" and b with "".
    request.params.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
    rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
  }
  // Set before the header lines are read, so a "host" line in the input replaces it. The bearer
  // token is set after them, so it replaces an "authorization" line.
  request.headers["host"] = "127.0.0.1:8080";
  for (std::string header = Line(text); !header.empty(); header = Line(text)) {
    const std::size_t colon = header.find(':');
    if (colon == std::string::npos) continue;
    std::string value = header.substr(colon + 1);
    // For a value of spaces alone the search gives npos, and erase() then clears it all.
    value.erase(0, value.find_first_not_of(' '));
    request.headers[header.substr(0, colon)] = value;
  }
  if (bearer) request.headers["authorization"] = std::string("Bearer ") + kToken;
  request.body = text;
  return request;
}

bool ParsesAsJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t flags = input.Byte();
  console::ConsoleState state;
  console::BoardSnapshot board;
  board.dataId = 7;
  board.viewText = "{\"室外温度\":25.3,\"空调联动温度\":26.5,\"运行模式\":\"自动\"}\n";
  board.alarms = {{"A1", "外部急停", 2, true, "1", "", 100, 0}};
  // Published before the request is handled, so the handlers have a snapshot to answer from.
  state.Publish(board);
  Backend backend;
  backend.endsAtOnce = (flags & 8) != 0;
  console::Access access((flags & 1) != 0 ? kToken : "", (flags & 2) != 0);
  console::RouterLimits limits;
  // Zero waits keep an input from spending its run on a set-point outcome or a stream's next
  // event.
  limits.setpointWait = std::chrono::milliseconds(0);
  limits.streamKeepAlive = std::chrono::milliseconds(0);
  console::Router router(state, backend, access, limits);

  const console::HttpResponse response = router.Handle(ReadRequest(input.Rest(), (flags & 4) != 0));
  if (response.status < 200 || response.status > 599) Finding("status out of range");
  // A prefix test, so a content type with a charset after it counts as JSON too.
  const bool json = response.contentType.rfind("application/json", 0) == 0;
  if (json && !ParsesAsJson(response.body)) Finding("a JSON answer that does not parse");
  // 401 is the one refusal that may come without a JSON body.
  if (response.status >= 400 && response.status != 401 && !json) {
    Finding("a refusal without a JSON error");
  }
  // Once a write was queued, only 200 and 202 are truthful answers; any other status would tell
  // the client that nothing happened.
  if (backend.submitted > 0 && response.status != 200 && response.status != 202) {
    Finding("a write reached the host although the request was refused");
  }
  if (backend.submitted > 0 && !access.WritesAllowed()) Finding("a write without --allow-writes");
  if (response.stream) {
    response.stream([](const std::string&) { return true; });
    // The first stream call may end either way, as the state is still open. After Close() the
    // stream must return false even though its sink still accepts data, and streamDone() comes
    // last.
    state.Close();
    if (response.stream([](const std::string&) { return true; })) {
      Finding("a live stream outlived the host");
    }
    response.streamDone();
  }
  return 0;
}

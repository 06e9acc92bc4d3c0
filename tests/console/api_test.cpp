// The REST API over a published board: what it shows, and how it refuses
// bad input without touching the host.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>

#include "fake_backend.hpp"
#include "request_builder.hpp"
#include "router.hpp"

namespace {

using console::HttpResponse;

constexpr const char* kToken = "s3cret-token-0123456789";
const std::string kBearer = std::string("Bearer ") + kToken;

// A text that isn't JSON fails the test but does not stop it, so the caller goes on with whatever
// value is left.
Json::Value Parse(const std::string& text) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
  return value;
}

// GoogleTest builds a new fixture for each test, so a changed outcome, history flag or submission
// list does not carry over to the next one. Writes are allowed here; the refusals without that
// permission are tested in ConsoleWrites.
class ConsoleApi : public ::testing::Test {
 protected:
  ConsoleApi() { state.Publish(SampleBoard()); }

  HttpResponse Get(const std::string& path) {
    return router.Handle(Request("GET", path, {{"authorization", kBearer}}));
  }
  // Headers passed by a caller replace the default set as a whole. A test that varies one header
  // has to repeat the bearer and the content type if it still wants them.
  HttpResponse Post(const std::string& body,
                    std::initializer_list<std::pair<std::string, std::string>> headers =
                        {{"authorization", kBearer}, {"content-type", "application/json"}},
                    const std::string& path = "/api/boards/7/setpoints") {
    return router.Handle(Request("POST", path, headers, body));
  }

  console::ConsoleState state;
  FakeBackend backend;
  console::Access access{kToken, true};
  // Must stay after state, backend and access, which it is built from. Limits() is static because
  // it runs while the fixture is still being constructed.
  console::Router router{state, backend, access, Limits()};

  static console::RouterLimits Limits() {
    console::RouterLimits limits;
    // Bounds the wait for an outcome. A test that leaves backend.outcome unset never gets its
    // callback, so a long wait would only slow the run.
    limits.setpointWait = std::chrono::milliseconds(50);
    return limits;
  }
};

// The sample view holds 25.300000000000001 and ends in a newline. Parsing it and writing it again
// could change either, so the body is compared as text.
TEST_F(ConsoleApi, ViewIsThePluginsTextByteForByte) {
  const HttpResponse view = Get("/api/boards/7/view");
  EXPECT_EQ(view.status, 200);
  EXPECT_EQ(view.body, SampleBoard().viewText);
  EXPECT_EQ(view.contentType, "application/json; charset=utf-8");
}

TEST_F(ConsoleApi, BoardsAndAlarmsCarryWhatTheLineThreadPublished) {
  const Json::Value boards = Parse(Get("/api/boards").body);
  ASSERT_EQ(boards["boards"].size(), 1u);
  const Json::Value& row = boards["boards"][0];
  EXPECT_EQ(row["dataId"].asUInt(), 7u);
  EXPECT_EQ(row["line"].asString(), "tcp 127.0.0.1:1502");
  EXPECT_TRUE(row["online"].asBool());
  EXPECT_EQ(row["completed"].asInt(), 12);
  EXPECT_EQ(row["failed"].asInt(), 2);
  // The sample has two alarms of which one is active, so this counts active alarms and not rows.
  EXPECT_EQ(row["alarmsActive"].asInt(), 1);

  // Copies the member out of the temporary that Parse returns; a reference would dangle after this
  // statement.
  const Json::Value alarms = Parse(Get("/api/boards/7/alarms").body)["alarms"];
  ASSERT_EQ(alarms.size(), 2u);
  EXPECT_EQ(alarms[0]["label"].asString(), "外部急停");
  EXPECT_TRUE(alarms[0]["active"].asBool());
  EXPECT_EQ(alarms[1]["clearedAt"].asInt64(), 1764995000);

  const Json::Value detail = Parse(Get("/api/boards/7").body);
  EXPECT_DOUBLE_EQ(detail["view"]["室外温度"].asDouble(), 25.3);
  EXPECT_EQ(detail["stats"]["errorsByKind"]["timeout"].asInt(), 2);
  // Derived from the published seconds: 3 busy out of 60 elapsed is 0.05.
  EXPECT_DOUBLE_EQ(detail["stats"]["utilisation"].asDouble(), 0.05);
  // The set-points come from the backend's three offers, not from the published board.
  EXPECT_EQ(detail["setpoints"].size(), 3u);
  EXPECT_EQ(detail["setpoints"][2]["choices"][1].asString(), "是");
}

// An id that is no valid number gives 400, a valid id without a board gives 404. 4294967296 is
// 2^32, one more than a 32-bit id can hold; wrapped round to 0 it would look like an unknown board
// and give 404 instead.
TEST_F(ConsoleApi, UnknownOrMalformedPathsAnswerJsonErrors) {
  struct Case {
    const char* path;
    int status;
  } cases[] = {
      {"/api/boards/8/view", 404},
      {"/api/boards/abc/view", 400},
      {"/api/boards/-1", 400},
      {"/api/boards/4294967296", 400},
      {"/api/boards/", 400},
      {"/api/boards/7/nothing", 404},
      {"/api/nothing", 404},
      {"/boards/8", 404},
      {"/assets/none.js", 404},
      {"/assets/index.html", 404},
      {"/api/boards/7/view/more", 404},
      {"/api/events?board=9", 404},
  };
  for (const Case& c : cases) {
    const HttpResponse response = Get(c.path);
    EXPECT_EQ(response.status, c.status) << c.path;
    EXPECT_TRUE(Parse(response.body).isMember("error")) << c.path;
  }
  // A known path with the wrong method is 405, not 404.
  EXPECT_EQ(router.Handle(Request("DELETE", "/api/boards/7", {{"authorization", kBearer}})).status,
            405);
  EXPECT_EQ(
      router.Handle(Request("POST", "/api/boards/7/view", {{"authorization", kBearer}})).status,
      405);
}

// The backend records each query it gets. A refused request must leave that list empty and an
// accepted one must add exactly one entry, which shows that the checks run before the host is
// asked.
TEST_F(ConsoleApi, HistoryChecksItsParametersBeforeAskingTheHost) {
  struct Case {
    const char* query;
    int status;
  } cases[] = {
      {"labels=室外温度&from=100&to=200&step=10", 200},
      {"labels=室外温度,空调联动温度", 200},
      {"from=100&to=200", 400},
      {"labels=&from=100&to=200", 400},
      {"labels=运行模式&from=100&to=200", 404},  // a text member has no trend
      {"labels=无此信号", 404},
      {"labels=室外温度&from=200&to=100", 400},
      {"labels=室外温度&from=x&to=100", 400},
      {"labels=室外温度&from=1e3&to=2000", 400},
      {"labels=室外温度&from=0&to=100&step=0", 400},
      {"labels=室外温度&from=0&to=100&step=-5", 400},
      {"labels=室外温度&from=0&to=100000&step=1", 400},  // more points than a chart takes
      {"labels=室外温度&from=0&to=99999999999", 400},    // a span of years
  };
  for (const Case& c : cases) {
    backend.queries.clear();
    const HttpResponse response = Get(std::string("/api/boards/7/history?") + c.query);
    EXPECT_EQ(response.status, c.status) << c.query << " " << response.body;
    EXPECT_EQ(backend.queries.size(), c.status == 200 ? 1u : 0u) << c.query;
  }

  backend.queries.clear();
  const Json::Value answer =
      Parse(Get("/api/boards/7/history?labels=室外温度&from=0&to=604799").body);
  ASSERT_EQ(backend.queries.size(), 1u);
  // Without a step a week comes back as about a thousand points.
  EXPECT_EQ(backend.queries[0].step, 605);
  EXPECT_EQ(answer["series"][0]["label"].asString(), "室外温度");
  EXPECT_DOUBLE_EQ(answer["series"][0]["points"][0][1].asDouble(), 25.5);

  // Without a history the same valid query is answered 404.
  backend.history = false;
  EXPECT_EQ(Get("/api/boards/7/history?labels=室外温度").status, 404);
}

// The codes separate the causes: 400 for JSON of the wrong form or type, 404 for a label that
// isn't offered, 422 for a value of the right type outside the range, step or choices. With an
// outcome set, the fake calls back during submission, so an accepted write answers 200 without
// waiting.
TEST_F(ConsoleApi, SetpointWriteRunsOnlyWhenEveryCheckPasses) {
  backend.outcome = console::SetpointOutcome{true, 1, "", "26.5"};
  const std::string good = R"({"label":"空调联动温度","value":26.5})";
  const std::pair<std::string, std::string> json{"content-type", "application/json"};
  const std::pair<std::string, std::string> auth{"authorization", kBearer};
  struct Case {
    const char* name;
    std::string body;
    // An initializer_list does not own its elements. Brace-initialising the array keeps them alive
    // as long as cases; a Case copied out to live longer would point at dead storage.
    std::initializer_list<std::pair<std::string, std::string>> headers;
    int status;
  } cases[] = {
      {"accepted", good, {auth, json}, 200},
      {"integer set-point", R"({"label":"联动切换间隔","value":65535})", {auth, json}, 200},
      {"text set-point", R"({"label":"除尘时停机","value":"是"})", {auth, json}, 200},
      {"text set-point given a number", R"({"label":"除尘时停机","value":1})", {auth, json}, 400},
      {"text set-point given another text",
       R"({"label":"除尘时停机","value":"无效值"})",
       {auth, json},
       422},
      {"no token", good, {json}, 401},
      {"cross-site origin", good, {auth, json, {"origin", "http://evil.example"}}, 403},
      {"cross-site fetch", good, {auth, json, {"sec-fetch-site", "cross-site"}}, 403},
      {"form post", good, {auth, {"content-type", "application/x-www-form-urlencoded"}}, 415},
      {"text post", good, {auth, {"content-type", "text/plain"}}, 415},
      {"malformed", R"({"label":"空调联动温度","value":)", {auth, json}, 400},
      {"trailing text", good + "x", {auth, json}, 400},
      {"not an object", "[1,2]", {auth, json}, 400},
      {"label a number", R"({"label":5,"value":26.5})", {auth, json}, 400},
      {"value a text", R"({"label":"空调联动温度","value":"26.5"})", {auth, json}, 400},
      {"value a bool", R"({"label":"空调联动温度","value":true})", {auth, json}, 400},
      {"no value", R"({"label":"空调联动温度"})", {auth, json}, 400},
      {"unknown label", R"({"label":"室外温度","value":26.5})", {auth, json}, 404},
      {"above range", R"({"label":"空调联动温度","value":60.1})", {auth, json}, 422},
      {"below range", R"({"label":"联动切换间隔","value":-1})", {auth, json}, 422},
      {"finer than a step", R"({"label":"联动切换间隔","value":2.5})", {auth, json}, 422},
      {"over-long", std::string(5000, ' ') + good, {auth, json}, 413},
  };
  // For example, 60.1 exceeds the offer's top of 60 and 2.5 does not fit a step of 1, so both stop
  // at 422. The over-long body is valid JSON behind 5000 spaces, so its 413 comes from length
  // alone. 室外温度 is in the view but not among the offers, hence 404.
  for (const Case& c : cases) {
    backend.submitted.clear();
    const HttpResponse response = Post(c.body, c.headers);
    EXPECT_EQ(response.status, c.status) << c.name << ": " << response.body;
    EXPECT_EQ(backend.submitted.size(), c.status == 200 ? 1u : 0u) << c.name;
    EXPECT_TRUE(Parse(response.body).isObject()) << c.name;
  }

  backend.submitted.clear();
  const Json::Value answer = Parse(Post(good).body);
  ASSERT_EQ(backend.submitted.size(), 1u);
  EXPECT_EQ(backend.submitted[0].dataId, 7u);
  EXPECT_EQ(backend.submitted[0].label, "空调联动温度");
  // The JSON number reaches the backend as text. The answer turns the outcome's text "26.5" back
  // into a number.
  EXPECT_EQ(backend.submitted[0].value, "26.5");
  EXPECT_TRUE(answer["acknowledged"].asBool());
  EXPECT_DOUBLE_EQ(answer["readBack"].asDouble(), 26.5);
  // The fake offers the same set-points for any id, so this 404 can only come from board 8 not
  // being published.
  EXPECT_EQ(Post(good, {{"authorization", kBearer}, {"content-type", "application/json"}},
                 "/api/boards/8/setpoints")
                .status,
            404);
}

// No outcome is set, so the fake stores the request and never calls back. The router gives up
// after its 50 ms wait and answers 202; the request stays submitted, so the write may still run
// later.
TEST_F(ConsoleApi, SetpointThatTheLineThreadHasNotRunYetIsQueued) {
  const HttpResponse response = Post(R"({"label":"空调联动温度","value":20})");
  EXPECT_EQ(response.status, 202);
  EXPECT_TRUE(Parse(response.body)["queued"].asBool());
  EXPECT_EQ(backend.submitted.size(), 1u);
}

// A browser attaches a cookie by itself, so a write with a session also has to show where it comes
// from. Bearer writes above pass without an Origin header; the same body with only the cookie gets
// 403.
TEST_F(ConsoleApi, SessionWritesNeedTheBrowsersOrigin) {
  backend.outcome = console::SetpointOutcome{true, 1, "", "26.5"};
  const HttpResponse login =
      router.Handle(Request("POST", "/login", {}, std::string("token=") + kToken));
  const std::string cookie = HeaderOf(login, "Set-Cookie");
  const std::string session = cookie.substr(0, cookie.find(';'));
  const std::string good = R"({"label":"空调联动温度","value":26.5})";
  EXPECT_EQ(Post(good, {{"cookie", session}, {"content-type", "application/json"}}).status, 403);
  EXPECT_EQ(Post(good, {{"cookie", session},
                        {"content-type", "application/json"},
                        {"origin", "http://127.0.0.1:8080"},
                        {"sec-fetch-site", "same-origin"}})
                .status,
            200);
}

TEST(ConsoleWrites, AreRefusedWithoutAllowWritesOrWithoutAToken) {
  // Each pair lacks one of the two conditions: a token with writes off, then writes on with no
  // token. Both must end in 403 before anything reaches the backend.
  for (const auto& [token, allow] :
       {std::pair<std::string, bool>{kToken, false}, std::pair<std::string, bool>{"", true}}) {
    console::ConsoleState state;
    state.Publish(SampleBoard());
    FakeBackend backend;
    console::Access access(token, allow);
    console::Router router(state, backend, access);
    const HttpResponse response =
        router.Handle(Request("POST", "/api/boards/7/setpoints",
                              {{"authorization", kBearer}, {"content-type", "application/json"}},
                              R"({"label":"空调联动温度","value":26.5})"));
    EXPECT_EQ(response.status, 403) << "token " << !token.empty() << " allow " << allow;
    EXPECT_TRUE(backend.submitted.empty());
  }
}

TEST(ConsolePage, EscapesTheLoginMessageAndServesThePageUnderAPolicy) {
  // The ampersands that escaping itself adds must not be escaped again: "<" becomes "&lt;", not
  // "&amp;lt;".
  EXPECT_EQ(console::HtmlEscape("<a href=\"x\">'&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(console::LoginPage("<script>").find("<script>"), std::string::npos);

  console::ConsoleState state;
  state.Publish(SampleBoard());
  FakeBackend backend;
  console::Access access("", false);
  console::Router router(state, backend, access);
  const HttpResponse page = router.Handle(Request("GET", "/boards/7"));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("/assets/console.js"), std::string::npos);
  // Under this policy the browser runs scripts from the console's own origin only, so the page has
  // to load them from /assets.
  EXPECT_NE(HeaderOf(page, "Content-Security-Policy").find("script-src 'self'"), std::string::npos);
  const HttpResponse chart = router.Handle(Request("GET", "/assets/chart.min.js"));
  EXPECT_EQ(chart.status, 200);
  EXPECT_NE(chart.body.find("Chart.js"), std::string::npos);
}

}  // namespace

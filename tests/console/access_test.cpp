// Who may read and write: loopback without a token, bearer and session
// cookie with one, and the host name a request gives.
#include "access.hpp"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <fstream>

#include "fake_backend.hpp"
#include "request_builder.hpp"
#include "router.hpp"

namespace {

using console::Access;
using console::HttpResponse;

constexpr const char* kToken = "s3cret-token-0123456789";

// Members are initialised in declaration order, so state, backend and access exist before router
// is built from them; keep router last. The constructor publishes board 7, which the /boards/7
// paths below rely on.
struct Console {
  explicit Console(const std::string& token, bool writes = false) : access(token, writes) {
    state.Publish(SampleBoard());
  }
  HttpResponse Get(const std::string& path,
                   std::initializer_list<std::pair<std::string, std::string>> headers = {}) {
    return router.Handle(Request("GET", path, headers));
  }
  console::ConsoleState state;
  FakeBackend backend;
  Access access;
  console::Router router{state, backend, access};
};

TEST(ConsoleAccess, WithoutTokenOnlyLoopbackHostNamesAreServed) {
  Console console("");
  struct Case {
    const char* host;
    int status;
  } cases[] = {
      {"127.0.0.1:8080", 200},
      {"localhost:8080", 200},
      {"[::1]:8080", 200},
      {"127.3.4.5", 200},
      {"evil.example:8080", 403},
      {"192.168.1.5:8080", 403},
      {"", 403},
      {"[::2]:8080", 403},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console.Get("/api/boards", {{"host", c.host}}).status, c.status) << c.host;
  }
}

// A missing token answers in two ways: data paths such as /api and /metrics give 401 with JSON,
// while pages and assets give 303 to /login. The token with an extra "x" shows that the whole
// value must match, and "Basic" that the scheme counts as well as the token.
TEST(ConsoleAccess, WithTokenEveryPathButLoginNeedsIt) {
  Console console(kToken);
  const std::string bearer = std::string("Bearer ") + kToken;
  struct Case {
    const char* path;
    std::string authorization;
    int status;
  } cases[] = {
      {"/api/boards", "", 401},
      {"/api/boards/7/view", "", 401},
      {"/metrics", "", 401},
      {"/api/events", "", 401},
      {"/assets/console.js", "", 303},
      {"/", "", 303},
      {"/boards/7", "", 303},
      {"/login", "", 200},
      {"/api/boards", "Bearer wrong", 401},
      {"/api/boards", std::string("Bearer ") + kToken + "x", 401},
      {"/api/boards", std::string("Basic ") + kToken, 401},
      {"/api/boards", bearer, 200},
      {"/metrics", bearer, 200},
      {"/", bearer, 200},
  };
  for (const Case& c : cases) {
    // An empty authorization in the table means that no header is sent, not a header with an empty
    // value.
    const HttpResponse response = c.authorization.empty()
                                      ? console.Get(c.path)
                                      : console.Get(c.path, {{"authorization", c.authorization}});
    EXPECT_EQ(response.status, c.status) << c.path << " " << c.authorization;
    if (c.status == 303) {
      EXPECT_EQ(HeaderOf(response, "Location"), "/login");
    }
    if (c.status == 401) {
      EXPECT_EQ(response.contentType, "application/json; charset=utf-8");
    }
  }
  // A token makes any host name acceptable: the console then listens beyond
  // loopback and every request proves itself.
  EXPECT_EQ(
      console.Get("/api/boards", {{"host", "10.0.0.2:8080"}, {"authorization", bearer}}).status,
      200);
}

TEST(ConsoleAccess, LoginSetsAStrictHttpOnlySessionThatLogoutEnds) {
  Console console(kToken);
  const std::string form = std::string("token=") + kToken;
  const HttpResponse wrong = console.router.Handle(Request(
      "POST", "/login", {{"content-type", "application/x-www-form-urlencoded"}}, "token=nope"));
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(HeaderOf(wrong, "Set-Cookie"), "");
  // The form holds the right token here, so the 403 comes from the foreign origin alone.
  EXPECT_EQ(
      console.router.Handle(Request("POST", "/login", {{"origin", "http://evil.example"}}, form))
          .status,
      403);

  const HttpResponse login =
      console.router.Handle(Request("POST", "/login", {{"origin", "http://127.0.0.1:8080"}}, form));
  ASSERT_EQ(login.status, 303);
  const std::string cookie = HeaderOf(login, "Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  // The cookie must carry a value other than the token, so that the token itself isn't kept in the
  // browser.
  EXPECT_EQ(cookie.find(kToken), std::string::npos);
  // Cuts the attributes off at the first semicolon, leaving the name=value pair that a browser
  // would send back.
  const std::string session = cookie.substr(0, cookie.find(';'));

  // Another cookie comes first, so the lookup has to go past the first pair. One character
  // appended to the session value must then fail.
  EXPECT_EQ(console.Get("/api/boards", {{"cookie", "a=b; " + session}}).status, 200);
  EXPECT_EQ(console.Get("/api/boards", {{"cookie", session + "0"}}).status, 401);
  const HttpResponse logout = console.router.Handle(
      Request("POST", "/logout", {{"cookie", session}, {"origin", "http://127.0.0.1:8080"}}));
  EXPECT_EQ(logout.status, 303);
  // Sends the old cookie again after logout: the session has to end on the server, since a client
  // can keep a cookie it was told to drop.
  EXPECT_EQ(console.Get("/api/boards", {{"cookie", session}}).status, 401);
}

TEST(ConsoleAccess, LoopbackHostNames) {
  for (const char* host : {"127.0.0.1", "127.255.0.1", "::1", "::ffff:127.0.0.1", "localhost"}) {
    EXPECT_TRUE(console::IsLoopbackHost(host)) << host;
  }
  for (const char* host : {"0.0.0.0", "::", "128.0.0.1", "10.0.0.1", "localhost.evil", "", "::2"}) {
    EXPECT_FALSE(console::IsLoopbackHost(host)) << host;
  }
}

TEST(ConsoleAccess, TokenFileGivesItsFirstLineTrimmedAndRefusesAnEmptyOne) {
  const std::string path = ::testing::TempDir() + "/console-token";
  std::string token;
  std::string error;
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is read.
  std::ofstream(path) << "  " << kToken << " \nsecond line\n";
  ASSERT_TRUE(console::ReadTokenFile(path, token, error)) << error;
  EXPECT_EQ(token, kToken);
  // Opening the file again truncates it. A blank first line is refused even though the second
  // holds a token: later lines are not searched.
  std::ofstream(path) << " \n" << kToken << "\n";
  EXPECT_FALSE(console::ReadTokenFile(path, token, error));
  EXPECT_FALSE(console::ReadTokenFile(path + ".missing", token, error));
}

}  // namespace

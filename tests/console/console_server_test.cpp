// The console on a loopback socket: the library's own refusals answer in
// JSON, and a stop does not wait for an open live stream.
#include "console_server.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <future>

#include "fake_backend.hpp"

namespace {

TEST(ConsoleServer, ServesJsonAndStopsWithAStreamOpen) {
  console::ConsoleState state;
  state.Publish(SampleBoard());
  FakeBackend backend;
  console::Access access("", false);
  console::Router router(state, backend, access);
  std::string error;
  auto server = console::ConsoleServer::Start(router, state, "127.0.0.1", 0, error);
  ASSERT_NE(server, nullptr) << error;
  ASSERT_GT(server->Port(), 0);
  EXPECT_EQ(console::ConsoleAddress("127.0.0.1", server->Port()),
            "http://127.0.0.1:" + std::to_string(server->Port()) + "/");

  httplib::Client client("127.0.0.1", server->Port());
  const auto boards = client.Get("/api/boards");
  ASSERT_TRUE(boards);
  EXPECT_EQ(boards->status, 200);
  EXPECT_NE(boards->body.find("\"dataId\":7"), std::string::npos);

  const auto view = client.Get("/api/boards/7/view");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->body, SampleBoard().viewText);

  const auto tooLong =
      client.Post("/api/boards/7/setpoints", std::string(100 * 1024, 'x'), "application/json");
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(tooLong->status, 413);
  EXPECT_EQ(tooLong->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_NE(tooLong->body.find("\"error\""), std::string::npos);

  // A browser's live stream stays open until the host stops, and its events
  // come at once although the browser accepts compressed answers.
  std::promise<void> firstEvent;
  auto opened = firstEvent.get_future();
  std::string encoding;
  std::thread listener([&] {
    httplib::Client sse("127.0.0.1", server->Port());
    bool told = false;
    sse.Get(
        "/api/events", {{"Accept-Encoding", "gzip, deflate, br"}},
        [&](const httplib::Response& response) {
          // A compressor would hold the events until it has a block.
          encoding = response.get_header_value("Content-Encoding");
          return true;
        },
        [&](const char* data, std::size_t size) {
          if (!told && std::string(data, size).find("event: boards") != std::string::npos) {
            told = true;
            firstEvent.set_value();
          }
          return true;
        });
    if (!told) firstEvent.set_value();
  });
  ASSERT_EQ(opened.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  server->Stop();
  listener.join();
  EXPECT_EQ(encoding, "");
}

TEST(ConsoleServer, RefusesAnAddressItCannotBind) {
  console::ConsoleState state;
  FakeBackend backend;
  console::Access access("", false);
  console::Router router(state, backend, access);
  std::string error;
  auto first = console::ConsoleServer::Start(router, state, "127.0.0.1", 0, error);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(console::ConsoleServer::Start(router, state, "127.0.0.1", first->Port(), error),
            nullptr);
  EXPECT_NE(error.find("cannot listen"), std::string::npos);
}

}  // namespace

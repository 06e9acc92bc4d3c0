// Server-sent events: a stream starts with the current state, sends the next
// published change, and ends when the host stops.
#include <gtest/gtest.h>

#include <thread>

#include "fake_backend.hpp"
#include "request_builder.hpp"
#include "router.hpp"

namespace {

// Pulls server-sent events out of the router by hand, with no socket in between. The fixture
// publishes a sample board before the request, so a stream has a state to begin with. Next() runs
// the response's stream callback once and appends what it sends to written; the tests search that
// text and clear it between steps. Closing the state makes the callback return false, which ends
// the stream.
struct Stream {
  console::HttpResponse response;
  std::string written;
  bool Next() {
    return response.stream([this](const std::string& piece) {
      written += piece;
      return true;
    });
  }
};

class ConsoleStream : public ::testing::Test {
 protected:
  ConsoleStream() { state.Publish(SampleBoard()); }
  Stream Open(const std::string& path) { return Stream{router.Handle(Request("GET", path)), ""}; }

  static console::RouterLimits Limits() {
    console::RouterLimits limits;
    limits.mostStreams = 2;
    // Bounds the wait of a quiet Next() to about 20 ms before it sends the keep-alive comment.
    limits.streamKeepAlive = std::chrono::milliseconds(20);
    return limits;
  }

  console::ConsoleState state;
  FakeBackend backend;
  console::Access access{"", false};
  // Declared last because members are initialised in this order and the router is built from the
  // three above.
  console::Router router{state, backend, access, Limits()};
};

TEST_F(ConsoleStream, BoardStreamSendsEachPublishedRound) {
  Stream stream = Open("/api/events?board=7");
  ASSERT_TRUE(stream.response.stream);
  EXPECT_EQ(stream.response.contentType, "text/event-stream");
  ASSERT_TRUE(stream.Next());
  EXPECT_NE(stream.written.find("event: board\ndata: {"), std::string::npos);
  EXPECT_NE(stream.written.find("\"completed\":12"), std::string::npos);

  // Nothing new: a comment keeps the connection open.
  stream.written.clear();
  ASSERT_TRUE(stream.Next());
  EXPECT_EQ(stream.written, ": keep-alive\n\n");

  console::BoardSnapshot next = SampleBoard();
  next.stats.completed = 13;
  std::thread publisher([&] { state.Publish(next); });
  // Clearing after the publisher has started loses nothing, since written grows inside Next(),
  // which runs on this thread.
  stream.written.clear();
  while (stream.written.find("event:") == std::string::npos) ASSERT_TRUE(stream.Next());
  publisher.join();
  EXPECT_NE(stream.written.find("\"completed\":13"), std::string::npos);
  EXPECT_EQ(stream.written.find('\n'), stream.written.find("\ndata: "));
  EXPECT_EQ(stream.written.substr(stream.written.size() - 2), "\n\n");

  state.Close();
  EXPECT_FALSE(stream.Next());
}

TEST_F(ConsoleStream, SiteStreamListsTheBoards) {
  Stream stream = Open("/api/events");
  ASSERT_TRUE(stream.Next());
  EXPECT_NE(stream.written.find("event: boards\ndata: [{\"alarmsActive\":1"), std::string::npos);
}

TEST_F(ConsoleStream, StreamsAreCountedAndGivenBack) {
  Stream first = Open("/api/events");
  Stream second = Open("/api/events");
  ASSERT_TRUE(first.response.stream && second.response.stream);
  EXPECT_EQ(Open("/api/events").response.status, 503);
  // Gives back one of the two places allowed by mostStreams, so a request refused with 503 a
  // moment ago now gets a stream.
  first.response.streamDone();
  EXPECT_TRUE(Open("/api/events").response.stream);
}

}  // namespace

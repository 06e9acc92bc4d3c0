/*
 * Runs an HTTP server whose answers come from the router. Each request is copied into the
 * console's own type, handled on one of the library's worker threads, and its response copied back
 * as a whole body or as a chunked stream fed by a callback. Start configures the server, binds,
 * launches the listener thread and returns once the library's loop runs; Stop undoes this and
 * joins the thread. Router and state are held by reference, so both must outlive the server.
 */
#include "console_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "board_json.hpp"

namespace console {
namespace {

// A live stream occupies its worker for as long as it lasts, so this number bounds streams and
// ordinary requests together.
constexpr std::size_t kWorkerThreads = 32;
constexpr std::size_t kMostPayloadBytes = 64 * 1024;
constexpr time_t kSocketTimeoutSeconds = 5;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Header names are lower-cased to fit lookups such as Header("host") and Header("sec-fetch-site")
// in Access.
HttpRequest Translate(const httplib::Request& in) {
  HttpRequest out;
  out.method = in.method;
  out.path = in.path;
  for (const auto& [name, value] : in.params) out.params.emplace(name, value);
  // A repeated header counts by its first value.
  for (const auto& [name, value] : in.headers) out.headers.emplace(Lower(name), value);
  out.body = in.body;
  out.remoteAddr = in.remote_addr;
  return out;
}

void Answer(const HttpResponse& from, httplib::Response& to) {
  to.status = from.status;
  for (const auto& [name, value] : from.headers) to.set_header(name, value);
  if (from.stream) {
    // Copied, because the library calls the provider after Answer has returned, when the response
    // passed in is already gone.
    const auto stream = from.stream;
    const auto done = from.streamDone;
    // Tells a proxy such as nginx to pass each piece on at once instead of collecting them.
    to.set_header("X-Accel-Buffering", "no");
    to.set_chunked_content_provider(
        from.contentType,
        [stream](std::size_t, httplib::DataSink& sink) {
          // The library calls the provider again and again; each call lets the stream write pieces
          // until it returns false, and done then ends the chunked body. A write that fails
          // reports false to the stream, which can tell from it that the client has left.
          const bool more = stream([&sink](const std::string& piece) {
            return sink.is_writable() && sink.write(piece.data(), piece.size());
          });
          if (!more) sink.done();
          return true;
        },
        [done](bool) {
          // Runs when the library lets go of the response, whether the stream ended well or broke
          // off. The callback is optional, hence the test.
          if (done) done();
        });
  } else if (!from.contentType.empty()) {
    to.set_content(from.body, from.contentType);
  }
}

const char* Reason(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "request too long";
    case 414: return "request target too long";
    case 416: return "range not satisfiable";
    default: return "request refused";
  }
}

}  // namespace

std::string ConsoleAddress(const std::string& host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

std::unique_ptr<ConsoleServer> ConsoleServer::Start(Router& router, ConsoleState& state,
                                                    const std::string& host, int port,
                                                    std::string& error) {
  std::unique_ptr<ConsoleServer> console(new ConsoleServer(state));
  console->server_ = std::make_unique<httplib::Server>();
  httplib::Server& server = *console->server_;
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server.set_payload_max_length(kMostPayloadBytes);
  // The library's default also sets SO_REUSEPORT, which would let a second
  // host bind the same port and take half of the connections unnoticed.
  server.set_socket_options([](socket_t socket) {
    // Lets a restarted console bind its port while old connections are still in TIME_WAIT.
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });
  server.set_read_timeout(kSocketTimeoutSeconds, 0);
  server.set_write_timeout(kSocketTimeoutSeconds, 0);
  const auto handle = [&router](const httplib::Request& request, httplib::Response& response) {
    Answer(router.Handle(Translate(request)), response);
  };
  server.Get(".*", handle);
  server.Post(".*", handle);
  server.Put(".*", handle);
  server.Patch(".*", handle);
  server.Delete(".*", handle);
  server.Options(".*", handle);
  // What the library refuses itself (an over-long request, a bad request
  // line) also answers in JSON.
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& response) {
        // The handler also runs for error statuses the router chose; a body that is already there
        // is kept.
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        response.set_content(ErrorJson(Reason(response.status)), "application/json; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
      }));
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        // The client gets a fixed text, not the exception's own message.
        response.status = 500;
        response.set_content(ErrorJson("the console failed on this request"),
                             "application/json; charset=utf-8");
      });

  if (port == 0) {
    console->port_ = server.bind_to_any_port(host);
    // The library reports failure as a negative port. Folding it to 0 lets one test below cover
    // both ways of binding.
    if (console->port_ < 0) console->port_ = 0;
  } else if (server.bind_to_port(host, port)) {
    console->port_ = port;
  }
  if (console->port_ == 0) {
    error = "console: cannot listen on " + ConsoleAddress(host, port);
    return nullptr;
  }
  // The lambda refers to the server object itself, which stays in place when the owning pointer is
  // returned, and Stop joins the thread before that object is destroyed.
  console->listener_ = std::thread([&server] { server.listen_after_bind(); });
  // A stop that comes before the library runs its loop would find nothing
  // to stop and leave the listener waiting for ever.
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return console;
}

ConsoleServer::ConsoleServer(ConsoleState& state) : state_(state) {}

ConsoleServer::~ConsoleServer() {
  Stop();
}

void ConsoleServer::Stop() {
  // False after the first Stop, and also when Start failed before the thread was launched, so the
  // destructor can call Stop in every case.
  if (!listener_.joinable()) return;
  // Must come first: a stream waiting in WaitForChange would otherwise hold its worker, and with
  // it the join below, until its time-out passes.
  state_.Close();
  server_->stop();
  listener_.join();
}

}  // namespace console

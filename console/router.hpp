#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "access.hpp"
#include "console_state.hpp"
#include "http_message.hpp"
#include "model.hpp"

namespace console {

struct RouterLimits {
  // How long a set-point request waits for the line thread's outcome
  // before it answers 202 (queued).
  std::chrono::milliseconds setpointWait{15000};
  std::size_t mostStreams = 16;
  std::chrono::milliseconds streamKeepAlive{15000};
  std::size_t mostBodyBytes = 4096;
  std::size_t mostTrendLabels = 8;
  std::int64_t mostTrendBuckets = 10000;
  std::int64_t mostTrendSpanSeconds = 400 * 86400;
  // A trend without step is folded into about this many buckets.
  std::int64_t trendBuckets = 1000;
};

// Every request of the console, answered from the state the line threads
// publish and from the backend. Inputs are checked before anything is
// read or queued; a refused request gets a 4xx with {"error":"..."}.
class Router {
 public:
  Router(ConsoleState& state, ConsoleBackend& backend, Access& access, RouterLimits limits = {})
      : state_(state), backend_(backend), access_(access), limits_(limits) {}

  HttpResponse Handle(const HttpRequest& request);

 private:
  HttpResponse Route(const HttpRequest& request, const std::vector<std::string>& parts);
  HttpResponse Login(const HttpRequest& request);
  HttpResponse Logout(const HttpRequest& request);
  HttpResponse Page();
  HttpResponse AssetFile(const std::string& name);
  HttpResponse Boards();
  HttpResponse Board(std::uint32_t dataId);
  HttpResponse View(std::uint32_t dataId);
  HttpResponse Alarms(std::uint32_t dataId);
  HttpResponse History(const HttpRequest& request, std::uint32_t dataId);
  HttpResponse SetpointList(std::uint32_t dataId);
  HttpResponse SetpointWrite(const HttpRequest& request, std::uint32_t dataId);
  HttpResponse Events(const HttpRequest& request);
  HttpResponse Metrics();
  std::string BoardDetail(const BoardSnapshot& board) const;

  ConsoleState& state_;
  ConsoleBackend& backend_;
  Access& access_;
  RouterLimits limits_;
  std::atomic<std::size_t> streams_{0};
};

// The login form; message (escaped) tells why the last attempt failed.
std::string LoginPage(const std::string& message);
// Text with &, <, >, " and ' written as character references.
std::string HtmlEscape(const std::string& text);

}  // namespace console

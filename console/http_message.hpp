#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A request and its answer as the console's handlers see them, apart from
// the HTTP server library: the handlers can be tested and fuzzed without a
// socket.
namespace console {

struct HttpRequest {
  std::string method;                              // "GET", "POST", ...
  std::string path;                                // decoded, without the query
  std::multimap<std::string, std::string> params;  // decoded query parameters
  std::map<std::string, std::string> headers;      // names in lower case
  std::string body;
  std::string remoteAddr;

  // The header's value, empty when absent.
  std::string Header(const std::string& lowerName) const;
  // The first value of a query parameter; false when absent.
  bool Param(const std::string& name, std::string& value) const;
};

// Writes one piece of a live stream; false once the client has gone.
using StreamWriter = std::function<bool(const std::string&)>;

struct HttpResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Set for a live stream: called until it returns false, each call writing
  // what is new. The body is then ignored.
  std::function<bool(const StreamWriter&)> stream;
  // Run when the stream ends, whatever ended it.
  std::function<void()> streamDone;
};

}  // namespace console

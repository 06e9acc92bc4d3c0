/*
 * Builds requests and reads response headers for tests that call the router without a server.
 * Request splits the query at ampersands and equals signs and leaves percent escapes undecoded.
 */
#pragma once
#include <initializer_list>
#include <string>
#include <utility>

#include "http_message.hpp"

// A request as the server hands it on, from a loopback browser by default.
inline console::HttpRequest Request(
    const std::string& method, const std::string& path,
    std::initializer_list<std::pair<std::string, std::string>> headers = {},
    const std::string& body = "") {
  console::HttpRequest request;
  request.method = method;
  const std::size_t query = path.find('?');
  request.path = path.substr(0, query);
  if (query != std::string::npos) {
    std::string rest = path.substr(query + 1);
    while (!rest.empty()) {
      const std::size_t amp = rest.find('&');
      const std::string pair = rest.substr(0, amp);
      const std::size_t eq = pair.find('=');
      // "board=7" gives board and 7; a name without an equals sign gets an empty value.
      request.params.emplace(pair.substr(0, eq),
                             eq == std::string::npos ? "" : pair.substr(eq + 1));
      rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
    }
  }
  request.headers["host"] = "127.0.0.1:8080";
  // Applied after the default host, so a test can replace it.
  for (const auto& [name, value] : headers) request.headers[name] = value;
  request.body = body;
  request.remoteAddr = "127.0.0.1";
  return request;
}

inline std::string HeaderOf(const console::HttpResponse& response, const std::string& name) {
  for (const auto& [n, v] : response.headers) {
    if (n == name) return v;
  }
  // An absent header and an empty one look the same to the caller.
  return {};
}

#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "http_message.hpp"

namespace console {

// True for 127.0.0.0/8, ::1, ::ffff:127.x.y.z and "localhost".
bool IsLoopbackHost(const std::string& host);

// The host part of a Host header: "[::1]:8080" gives "::1".
std::string HostOfHostHeader(const std::string& hostHeader);

// Reads the console's token: the file's first line without surrounding
// blanks. The token itself never goes into error.
bool ReadTokenFile(const std::string& path, std::string& token, std::string& error);

// Who may do what. Without a token the console serves loopback only, and a
// request must also name a loopback host, so that a web page whose name
// resolves to 127.0.0.1 reads nothing. With a token every request carries
// it: as a bearer header, or as the session cookie the login form sets.
class Access {
 public:
  static constexpr const char* kCookieName = "ventaro_session";
  static constexpr std::chrono::hours kSessionLifetime{12};
  static constexpr std::size_t kMostSessions = 64;

  Access(std::string token, bool allowWrites)
      : token_(std::move(token)), allowWrites_(allowWrites) {}

  bool TokenRequired() const { return !token_.empty(); }
  // Writes need both --allow-writes and a token.
  bool WritesAllowed() const { return allowWrites_ && TokenRequired(); }

  // The Host header names this machine's loopback, or a token is required.
  bool HostAccepted(const HttpRequest& request) const;
  bool Authenticated(const HttpRequest& request) const;
  bool BearerMatches(const HttpRequest& request) const;
  // A browser tells where a request comes from: Origin must be this
  // console, and Sec-Fetch-Site must say same-origin. A client that is not a
  // browser sends neither and authenticates with the bearer header.
  bool SameOrigin(const HttpRequest& request) const;
  bool TokenMatches(const std::string& candidate) const;

  // A new session for a login with the right token; its cookie value.
  std::string OpenSession();
  void CloseSession(const HttpRequest& request);
  // "ventaro_session=...; Path=/; HttpOnly; SameSite=Strict; Max-Age=43200"
  static std::string SessionCookie(const std::string& value);
  static std::string ExpiredCookie();

 private:
  std::string SessionOf(const HttpRequest& request) const;

  std::string token_;
  bool allowWrites_;
  mutable std::mutex mutex_;
  std::map<std::string, std::chrono::steady_clock::time_point> sessions_;  // id to expiry
};

}  // namespace console

/*
 * Decides whether a request may be served, from its headers, the configured token and a table of
 * sessions held in memory. A request passes Authenticated with the token as a bearer header, or
 * with a cookie whose id is in the table and not past its expiry. OpenSession fills the table and
 * one mutex guards it, since requests are handled on several threads. With an empty token
 * TokenMatches refuses every candidate while Authenticated lets every request through, so
 * HostAccepted is then the check that ties requests to loopback names.
 */
#include "access.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>

namespace console {
namespace {

constexpr std::size_t kMostTokenBytes = 4096;

// For text that is all blanks the two searches cross, begin at the end and end at the start; the
// comparison turns that into an empty string instead of an inverted range.
std::string Trim(const std::string& text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), blank);
  auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return begin < end ? std::string(begin, end) : std::string();
}

// Compares in time that depends on the lengths only, not on where the texts
// differ.
bool SameText(const std::string& a, const std::string& b) {
  // A length difference is folded in first, so a candidate that is only a prefix of the token
  // fails although every compared byte agrees.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Eight 32-bit draws give eight hex digits each, lowest four bits first: 64 characters, none of
// which needs quoting in a cookie.
std::string RandomId() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 8; ++i) {
    std::uint32_t word = random();
    for (int j = 0; j < 8; ++j, word >>= 4) id += kHex[word & 0xF];
  }
  return id;
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
  static const std::uint8_t kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return std::equal(kLoopback, kLoopback + 16, v6.s6_addr) ||
         (std::equal(kMapped, kMapped + 12, v6.s6_addr) && v6.s6_addr[12] == 127);
}

std::string HostOfHostHeader(const std::string& hostHeader) {
  // Colons inside brackets belong to the address, so only the unbracketed form is cut at the first
  // colon. A bracket that never closes gives an empty host, which IsLoopbackHost refuses.
  if (!hostHeader.empty() && hostHeader.front() == '[') {
    const std::size_t close = hostHeader.find(']');
    return close == std::string::npos ? std::string() : hostHeader.substr(1, close - 1);
  }
  return hostHeader.substr(0, hostHeader.find(':'));
}

bool ReadTokenFile(const std::string& path, std::string& token, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read token file " + path;
    return false;
  }
  std::string first;
  std::getline(in, first);
  // Measured before trimming, so blanks around the token count toward the limit.
  if (first.size() > kMostTokenBytes) {
    error = "token file " + path + ": the token is longer than 4096 bytes";
    return false;
  }
  // The stream is binary, so a CRLF line end leaves its carriage return in the text; trimming
  // removes it.
  token = Trim(first);
  if (token.empty()) {
    error = "token file " + path + " holds no token on its first line";
    return false;
  }
  return true;
}

bool Access::HostAccepted(const HttpRequest& request) const {
  return TokenRequired() || IsLoopbackHost(HostOfHostHeader(request.Header("host")));
}

bool Access::TokenMatches(const std::string& candidate) const {
  return TokenRequired() && SameText(candidate, token_);
}

bool Access::BearerMatches(const HttpRequest& request) const {
  static const std::string kBearer = "Bearer ";
  const std::string value = request.Header("authorization");
  return value.compare(0, kBearer.size(), kBearer) == 0 &&
         TokenMatches(Trim(value.substr(kBearer.size())));
}

bool Access::Authenticated(const HttpRequest& request) const {
  if (!TokenRequired()) return true;
  if (BearerMatches(request)) return true;
  const std::string session = SessionOf(request);
  if (session.empty()) return false;
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = sessions_.find(session);
  // The expiry is set at login and not extended by use. An expired session is refused here
  // although it stays in the map until the next OpenSession.
  return it != sessions_.end() && it->second > std::chrono::steady_clock::now();
}

bool Access::SameOrigin(const HttpRequest& request) const {
  const std::string site = request.Header("sec-fetch-site");
  // Browsers send "none" when the user opened the address directly, such as from a bookmark.
  if (!site.empty() && site != "same-origin" && site != "none") return false;
  const std::string origin = request.Header("origin");
  if (origin.empty()) return true;
  const std::string host = request.Header("host");
  // Host carries the port, so the comparison covers it too: a page on another port of the same
  // machine is refused.
  return !host.empty() && origin == "http://" + host;
}

std::string Access::OpenSession() {
  const auto now = std::chrono::steady_clock::now();
  const std::string id = RandomId();
  const std::lock_guard<std::mutex> lock(mutex_);
  // Expired sessions go first, so the eviction below ends a running one only when the table is
  // full of them.
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    it = it->second <= now ? sessions_.erase(it) : std::next(it);
  }
  // A flood of logins pushes out the session that ends first.
  while (sessions_.size() >= kMostSessions) {
    sessions_.erase(
        std::min_element(sessions_.begin(), sessions_.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; }));
  }
  sessions_[id] = now + kSessionLifetime;
  return id;
}

void Access::CloseSession(const HttpRequest& request) {
  const std::string session = SessionOf(request);
  const std::lock_guard<std::mutex> lock(mutex_);
  sessions_.erase(session);
}

std::string Access::SessionCookie(const std::string& value) {
  return std::string(kCookieName) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
         std::to_string(std::chrono::seconds(kSessionLifetime).count());
}

// The path equals that of SessionCookie, so the browser replaces that very cookie, and an age of
// zero makes it drop it at once.
std::string Access::ExpiredCookie() {
  return std::string(kCookieName) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0";
}

std::string Access::SessionOf(const HttpRequest& request) const {
  const std::string cookies = request.Header("cookie");
  const std::string key = std::string(kCookieName) + "=";
  std::size_t at = 0;
  // In "a=1; ventaro_session=ab" the first pair fails, at moves past the semicolon, Trim drops the
  // blank and the second pair gives "ab". The first match wins.
  while (at < cookies.size()) {
    std::size_t end = cookies.find(';', at);
    if (end == std::string::npos) end = cookies.size();
    const std::string pair = Trim(cookies.substr(at, end - at));
    if (pair.compare(0, key.size(), key) == 0) return pair.substr(key.size());
    at = end + 1;
  }
  return {};
}

}  // namespace console

/*
 * Looks up a request's headers and query parameters; Param tells an absent name from an empty
 * value, Header does not.
 */
#include "http_message.hpp"

namespace console {

std::string HttpRequest::Header(const std::string& lowerName) const {
  const auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

bool HttpRequest::Param(const std::string& name, std::string& value) const {
  const auto it = params.find(name);
  if (it == params.end()) return false;
  value = it->second;
  return true;
}

}  // namespace console

#include "support/entry_guard.hpp"

#include <json/value.h>
#include <yaml-cpp/exceptions.h>

#include <boost/date_time/gregorian/greg_day.hpp>
#include <boost/date_time/gregorian/greg_month.hpp>
#include <boost/date_time/gregorian/greg_year.hpp>
#include <boost/property_tree/exceptions.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

template <class... Kinds>
bool IsOneOf(const std::exception& error) {
  return (... || (dynamic_cast<const Kinds*>(&error) != nullptr));
}

// The time library's text when a clock value has no local time (it comes
// wrapped in boost's exception type); other runtime errors, a failed lock
// among them, are not the clock's.
constexpr char kNoLocalTime[] = "could not convert calendar time to local time";

}  // namespace

void Finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

bool IsDeliberateLibraryError(const std::exception& error) {
  if (IsOneOf<Json::Exception, YAML::Exception, boost::property_tree::ptree_error,
              boost::gregorian::bad_year, boost::gregorian::bad_month,
              boost::gregorian::bad_day_of_month>(error)) {
    return true;
  }
  return IsOneOf<std::runtime_error>(error) && std::strcmp(error.what(), kNoLocalTime) == 0;
}

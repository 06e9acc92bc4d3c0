/*
 * Converts a Boost time to the host's ttime; tm counts years from 1900 and months from 0, so 124
 * and 0 become 2024 and 1.
 */
#include <boost/date_time/posix_time/posix_time.hpp>

#include "plugin/host/ttime.hpp"

ttime get_ttime(boost::posix_time::ptime when) {
  const std::tm parts = boost::posix_time::to_tm(when);
  return ttime{
      static_cast<std::uint16_t>(parts.tm_year + 1900), static_cast<std::uint8_t>(parts.tm_mon + 1),
      static_cast<std::uint8_t>(parts.tm_mday),         static_cast<std::uint8_t>(parts.tm_hour),
      static_cast<std::uint8_t>(parts.tm_min),          static_cast<std::uint8_t>(parts.tm_sec)};
}

#pragma once
#include <boost/date_time/posix_time/ptime.hpp>
#include <cstdint>

#include "plugin/host/host_api.hpp"

// The host's packed local time stamp, as it travels inside stored records.
#pragma pack(push, 1)
struct ttime {
  std::uint16_t year;
  std::uint8_t month;
  std::uint8_t day;
  std::uint8_t hour;
  std::uint8_t minute;
  std::uint8_t second;
};
#pragma pack(pop)
static_assert(sizeof(ttime) == 7, "ttime is 7 packed bytes");

HOST_API ttime get_ttime(boost::posix_time::ptime when);

/*
 * Packs a calendar time into seven bytes without padding, converted from a Boost ptime.
 */
#pragma once
#include <boost/date_time/posix_time/ptime.hpp>

#pragma pack(push, 1)
struct ttime {
  unsigned short year;
  unsigned char month;
  unsigned char day;
  unsigned char hour;
  unsigned char minute;
  unsigned char second;
};
#pragma pack(pop)

ttime get_ttime(boost::posix_time::ptime when);

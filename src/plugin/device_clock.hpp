#pragma once
#include <boost/date_time/posix_time/ptime.hpp>
#include <ctime>

// The device's clock: the system's second clock, which tests replace with a
// virtual one to step through time-outs and report periods.
namespace device_clock {

using Source = std::time_t (*)();

// Seconds since the epoch, as time() gives them.
std::time_t Now();

// Local date and time of Now(), whole seconds. Throws the time library's
// errors when the local time cannot be formed.
boost::posix_time::ptime LocalNow();

// Replaces the source of Now(); nullptr restores time().
void SetSource(Source source);

}  // namespace device_clock

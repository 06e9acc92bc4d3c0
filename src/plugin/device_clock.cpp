/*
 * Reads the time through one replaceable function pointer, so LocalNow follows whatever source
 * SetSource last installed.
 */
#include "plugin/device_clock.hpp"

#include <atomic>
#include <boost/date_time/c_time.hpp>
#include <boost/date_time/posix_time/conversion.hpp>

namespace device_clock {
namespace {
std::atomic<Source> source{nullptr};
}

std::time_t Now() {
  // Loaded once: a concurrent SetSource(nullptr) cannot empty the pointer between the test and the
  // call.
  const Source s = source.load(std::memory_order_relaxed);
  return s ? s() : std::time(nullptr);
}

boost::posix_time::ptime LocalNow() {
  const std::time_t t = Now();
  std::tm parts{};
  boost::date_time::c_time::localtime(&t, &parts);
  return boost::posix_time::ptime_from_tm(parts);
}

void SetSource(Source s) {
  source.store(s, std::memory_order_relaxed);
}

}  // namespace device_clock

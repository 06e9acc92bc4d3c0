#include "local_time.hpp"

namespace {

// strftime writes the offset as +0800; ISO 8601 readers want +08:00.
std::string Format(const std::tm& local) {
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  if (n < 5) return {};
  std::string iso(text, n);
  iso.insert(iso.size() - 2, ":");
  return iso;
}

}  // namespace

std::string IsoLocalTime(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return {};
  return Format(local);
}

std::string IsoLocalTimeNow() {
  return IsoLocalTime(std::time(nullptr));
}

std::string IsoLocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;  // the zone's rule for that date decides
  std::tm normalised = fields;
  const std::time_t when = std::mktime(&normalised);
  // mktime carries an impossible field over into the next one; such a stamp
  // is not a date the board kept.
  if (when == static_cast<std::time_t>(-1) || normalised.tm_mday != day ||
      normalised.tm_mon != fields.tm_mon || normalised.tm_hour != hour ||
      normalised.tm_min != minute || normalised.tm_sec != second) {
    return {};
  }
  return Format(normalised);
}

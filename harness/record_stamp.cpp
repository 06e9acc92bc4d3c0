/*
 * Reads the time stamp and data id out of a stored record's raw bytes; each function first goes
 * through AsRecord, which accepts a record by its size alone.
 */
#include "record_stamp.hpp"

#include <cstring>
#include <ctime>

#include "local_time.hpp"

namespace {

std::optional<ventaro_Data_t> AsRecord(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() != sizeof(ventaro_Data_t)) return std::nullopt;
  ventaro_Data_t record;
  // Copied because a byte vector promises neither the type nor the alignment of the record.
  std::memcpy(&record, bytes.data(), sizeof record);
  return record;
}

}  // namespace

std::string RecordStampTime(const std::vector<std::uint8_t>& bytes) {
  const std::optional<ventaro_Data_t> record = AsRecord(bytes);
  if (!record) return {};
  const ttime s = record->stamp;
  return IsoLocalTime(s.year, s.month, s.day, s.hour, s.minute, s.second);
}

std::optional<std::int64_t> RecordStampSeconds(const std::vector<std::uint8_t>& bytes) {
  const std::optional<ventaro_Data_t> record = AsRecord(bytes);
  // The text form doubles as the date check: mktime would not refuse month 13 but roll it into the
  // next year.
  if (!record || RecordStampTime(bytes).empty()) return std::nullopt;
  const ttime s = record->stamp;
  std::tm fields{};
  fields.tm_year = s.year - 1900;
  fields.tm_mon = s.month - 1;
  fields.tm_mday = s.day;
  fields.tm_hour = s.hour;
  fields.tm_min = s.minute;
  fields.tm_sec = s.second;
  // Lets mktime work out whether daylight saving time applied.
  fields.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&fields));
}

std::optional<std::uint32_t> RecordDataId(const std::vector<std::uint8_t>& bytes) {
  const std::optional<ventaro_Data_t> record = AsRecord(bytes);
  if (!record) return std::nullopt;
  return record->dataId;
}

#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/data_record.hpp"

// A stored record's own time stamp, the local time the board's round ended,
// as ISO 8601 with the offset (see local_time.hpp). Reloading a record
// through the plug-in stamps it anew, so this is the reading's only time.
// Empty for a record of another size or a stamp that is no date.
std::string RecordStampTime(const std::vector<std::uint8_t>& record);

// The same stamp as seconds since the epoch, for ordering and ranges.
std::optional<std::int64_t> RecordStampSeconds(const std::vector<std::uint8_t>& record);

// The data id a stored record carries in its first field.
std::optional<std::uint32_t> RecordDataId(const std::vector<std::uint8_t>& record);

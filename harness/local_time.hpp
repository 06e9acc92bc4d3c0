#pragma once
#include <ctime>
#include <string>

// Times as a person at the board reads them and a machine can order them:
// ISO 8601 in the host's local time with its offset, 2026-12-18T20:16:11+08:00.

// The time point in the host's time zone.
std::string IsoLocalTime(std::time_t when);
std::string IsoLocalTimeNow();

// A wall-clock reading of the host's time zone (as the board's record keeps
// it) with the offset that zone had then; empty when the fields are no date.
std::string IsoLocalTime(int year, int month, int day, int hour, int minute, int second);

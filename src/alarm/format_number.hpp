#pragma once
#include <string>

// Text of a measured or configured value as the host shows it in alarm
// reports: nine significant digits, enough to tell every single-precision
// value apart; "nan" and "inf" keep their sign.
std::string formatNumber(float value);

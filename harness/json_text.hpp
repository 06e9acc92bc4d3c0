#pragma once
#include <string>

// Pieces of the harness's JSON lines, written by hand so that members keep
// the order a reader expects.

// A JSON string literal; UTF-8 text stays readable.
std::string JsonString(const std::string& text);

// The shortest number that reads back to the same float, whole numbers
// without an exponent; JSON has no NaN or infinity, so such a value shows as
// null.
std::string JsonFloat(float value);

// The same for a double: 31.2, not 31.199999999999999.
std::string JsonDouble(double value);

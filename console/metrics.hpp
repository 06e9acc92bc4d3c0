#pragma once
#include <string>
#include <vector>

#include "model.hpp"

namespace console {

// The boards in the Prometheus text exposition format (version 0.0.4):
// every numeric view member, every alarm's state, the rounds and errors of
// each board's line, the last round's duration and the line's utilisation.
std::string RenderMetrics(const std::vector<BoardSnapshot>& boards);

// A label value with backslash, double quote and newline escaped.
std::string MetricLabelValue(const std::string& text);

// A sample value: shortest text that reads back the same, NaN, +Inf, -Inf.
std::string MetricNumber(double value);

}  // namespace console

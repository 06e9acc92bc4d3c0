#pragma once
#include <json/value.h>

#include <string>
#include <string_view>

// The data view as the harness writes it for people and their tools: texts
// in UTF-8 as they are (grep finds 室外温度), every number in the shortest form
// that reads back to the same double (31.2), and the members the board
// computes in single precision in the shortest form that reads back to the
// same float (48.1, not 48.099998474121094). Members keep the view's order.
std::string ReadableJson(const Json::Value& view);

// Members of the view whose numbers come out of single-precision arithmetic,
// from the plug-in's own member tables.
bool IsSinglePrecisionMember(std::string_view label);

// Parses the view text the plug-in gives for command 801; false, with
// problem, when it is no JSON.
bool ParseViewText(const std::string& text, Json::Value& view, std::string& problem);

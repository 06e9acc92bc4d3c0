#pragma once
#include <string>

// text with each line break turned into a space, so a message that quotes a
// library's error or a user's value stays one line of a log or a terminal.
std::string OneLine(std::string text);

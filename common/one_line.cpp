/*
 * Swaps characters one for one, so "\r\n" becomes two spaces.
 */
#include "one_line.hpp"

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

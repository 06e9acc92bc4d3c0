#pragma once
#include <cstddef>
#include <string>

namespace console {

// A file of the page, built into the program: the console needs nothing
// beside the binary and fetches nothing from the network.
struct Asset {
  const char* name;  // "console.js"
  const char* contentType;
  const unsigned char* data;
  std::size_t size;
};

// nullptr when there is no such asset.
const Asset* FindAsset(const std::string& name);

}  // namespace console

#pragma once
#include <string_view>

// Whether text is well-formed UTF-8: no stray or missing continuation byte,
// no overlong form, no surrogate, nothing above U+10FFFF. The JSON library
// writes member names as \u escapes and decodes a malformed sequence into
// some other character, so a malformed name can be written as the name of
// another member.
bool IsWellFormedUtf8(std::string_view text);

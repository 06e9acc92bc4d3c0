#pragma once
#include <iostream>
#include <locale>
#include <sstream>
#include <string>

// Writes one of the plug-in's diagnostic lines to standard output: the parts
// one after the other, a newline, flushed. The host drives devices on
// several threads and owns std::cout, whose number format and locale it may
// have changed. So the line is composed apart, in a new stream in its
// default state with the classic locale, and goes out as one piece: the same
// bytes whatever the host did to std::cout, never mixed into another
// thread's line.
template <class... Parts>
void WriteDiagnosticLine(const Parts&... parts) {
  std::ostringstream line;
  line.imbue(std::locale::classic());
  (line << ... << parts);
  line << '\n';
  const std::string text = line.str();
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout.flush();
}

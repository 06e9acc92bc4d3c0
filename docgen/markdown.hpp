#pragma once
#include <initializer_list>
#include <string>
#include <vector>

// A label or fixed text of the board as a code span, byte for byte; a text
// a code span or a table cell cannot hold unchanged is refused.
std::string Code(const std::string& text);

// A table in the GitHub form, written row by row.
class Table {
 public:
  explicit Table(std::initializer_list<std::string> headings);
  void Row(std::vector<std::string> cells);
  std::string Text() const;

 private:
  std::vector<std::string> headings_;
  std::vector<std::vector<std::string>> rows_;
};

// "a to b", or "a" when they are the same.
std::string Span(int first, int last);

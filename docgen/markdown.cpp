/*
 * Builds the document's Markdown pieces as plain strings. Text that a code span cannot hold and
 * rows of the wrong width raise exceptions, so they stop the run before they become part of a
 * table.
 */
#include "markdown.hpp"

#include <stdexcept>

std::string Code(const std::string& text) {
  // A backtick would end the span, a bar would split a table cell, and Markdown may strip outer
  // spaces. The empty test comes first because front() and back() need a character.
  if (text.empty() || text.find_first_of("`|\n") != std::string::npos || text.front() == ' ' ||
      text.back() == ' ') {
    throw std::runtime_error("'" + text + "' cannot be shown as a code span unchanged");
  }
  return "`" + text + "`";
}

Table::Table(std::initializer_list<std::string> headings) : headings_(headings) {}

void Table::Row(std::vector<std::string> cells) {
  if (cells.size() != headings_.size()) throw std::logic_error("table row of the wrong width");
  rows_.push_back(std::move(cells));
}

std::string Table::Text() const {
  auto line = [](const std::vector<std::string>& cells) {
    std::string text = "|";
    for (const std::string& cell : cells) text += " " + cell + " |";
    return text + "\n";
  };
  std::string text = line(headings_);
  text += "|";
  for (std::size_t i = 0; i < headings_.size(); ++i) text += "---|";
  text += "\n";
  for (const auto& row : rows_) text += line(row);
  return text;
}

std::string Span(int first, int last) {
  if (first == last) return std::to_string(first);
  return std::to_string(first) + " to " + std::to_string(last);
}

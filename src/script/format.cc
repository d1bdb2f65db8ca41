#include "script/script.h"

#include <cstdio>

// The rows of an output file and how the compare file's lines are matched
// against them.

namespace {

// The value's text in w characters: kept whole when it fits, aligned as
// asked; else its last w characters, as the binary and hexadecimal forms
// keep their last digits.
std::string fit(const std::string& text, int width, bool right) {
  const size_t w = static_cast<size_t>(width);
  if (text.size() >= w) return text.substr(text.size() - w);
  const std::string pad(w - text.size(), ' ');
  return right ? pad + text : text + pad;
}

std::string binary(uint16_t word) {
  std::string digits(16, '0');
  for (int bit = 0; bit < 16; ++bit)
    if (word & (1u << bit)) digits[15 - bit] = '1';
  return digits;
}

std::string hexadecimal(uint16_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", word);
  return text;
}

// The clock is a count, shown whole; every other value is a word, shown
// as a signed number.
std::string decimal(const OutputColumn& column, int64_t value) {
  if (column.value.kind == VALUE_TIME) return std::to_string(value);
  return std::to_string(static_cast<int16_t>(value & 0xFFFF));
}

std::string value_text(const OutputColumn& column, int64_t value) {
  const uint16_t word = static_cast<uint16_t>(value & 0xFFFF);
  switch (column.format) {
  case 'B':
    return fit(binary(word), column.width, false);
  case 'X':
    return fit(hexadecimal(word), column.width, false);
  case 'S': {
    // Text is cut at its end, not its start.
    const std::string text = decimal(column, value);
    return fit(text.substr(0, static_cast<size_t>(column.width)), column.width,
               false);
  }
  default:
    return fit(decimal(column, value), column.width, true);
  }
}

std::vector<std::string> split_cells(std::string_view row) {
  std::vector<std::string> cells;
  if (row.size() < 2 || row.front() != '|' || row.back() != '|') return cells;
  size_t start = 1;
  for (size_t i = 1; i < row.size(); ++i) {
    if (row[i] != '|') continue;
    cells.emplace_back(row.substr(start, i - start));
    start = i + 1;
  }
  return cells;
}

// Stars, perhaps with blanks around them as a cell is padded.
bool only_stars(std::string_view cell) {
  const size_t first = cell.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const size_t last = cell.find_last_not_of(' ');
  return cell.substr(first, last - first + 1).find_first_not_of('*') ==
         std::string_view::npos;
}

}  // namespace

std::string script_cell(const OutputColumn& column, int64_t value) {
  return std::string(static_cast<size_t>(column.left), ' ') +
         value_text(column, value) +
         std::string(static_cast<size_t>(column.right), ' ');
}

std::string script_header_cell(const OutputColumn& column) {
  const size_t room =
      static_cast<size_t>(column.left + column.width + column.right);
  if (column.name.size() >= room) return column.name.substr(0, room);
  const size_t pad = room - column.name.size();
  return std::string(pad / 2, ' ') + column.name +
         std::string(pad - pad / 2, ' ');
}

std::vector<std::string> script_compare_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool script_line_matches(std::string_view expected, std::string_view written,
                         int* cell) {
  *cell = -1;
  if (expected == written) return true;
  const std::vector<std::string> want = split_cells(expected);
  const std::vector<std::string> got = split_cells(written);
  const size_t common = want.size() < got.size() ? want.size() : got.size();
  for (size_t i = 0; i < common; ++i) {
    if (want[i] == got[i] || only_stars(want[i])) continue;
    *cell = static_cast<int>(i);
    return false;
  }
  if (want.size() != got.size() || want.empty()) {
    if (want.size() != got.size() && common > 0)
      *cell = static_cast<int>(common);
    return false;
  }
  // The cells agree, so the bars outside them differ: there are none.
  return true;
}

std::string script_row_cell(std::string_view row, int cell) {
  const std::vector<std::string> cells = split_cells(row);
  if (cell < 0 || static_cast<size_t>(cell) >= cells.size()) return {};
  return cells[static_cast<size_t>(cell)];
}

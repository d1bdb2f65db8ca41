#include "script/script.h"

#include <algorithm>

#include "common/text.h"

// The rows of an output file and how the compare file's lines are matched
// against them.

namespace {

// The value's text in w characters, appended: kept whole when it fits,
// aligned as asked; else its last w characters, as the binary and
// hexadecimal forms keep their last digits. Texts are made in place, so
// that a row costs no allocation but its own.
void append_fit(std::string* row, const char* text, size_t size, int width,
                bool right) {
  const size_t w = static_cast<size_t>(width);
  if (size >= w) {
    row->append(text + (size - w), w);
    return;
  }
  if (right) row->append(w - size, ' ');
  row->append(text, size);
  if (!right) row->append(w - size, ' ');
}

size_t binary(uint16_t word, char* text) {
  for (int bit = 0; bit < 16; ++bit)
    text[15 - bit] = (word & (1u << bit)) ? '1' : '0';
  return 16;
}

size_t hexadecimal(uint16_t word, char* text) {
  constexpr char DIGITS[] = "0123456789ABCDEF";
  text[0] = '0';
  text[1] = 'x';
  for (int i = 0; i < 4; ++i)
    text[5 - i] = DIGITS[(word >> (4 * i)) & 0xF];
  return 6;
}

// The clock is a count, shown whole; every other value is a word, shown
// as a signed number.
size_t decimal(const OutputColumn& column, int64_t value, char* text) {
  const int64_t shown = column.value.kind == VALUE_TIME
                            ? value
                            : static_cast<int16_t>(value & 0xFFFF);
  return static_cast<size_t>(put_number(text, shown) - text);
}

void append_value(std::string* row, const OutputColumn& column, int64_t value) {
  const uint16_t word = static_cast<uint16_t>(value & 0xFFFF);
  char text[NUMBER_ROOM];
  switch (column.format) {
  case 'B':
    append_fit(row, text, binary(word, text), column.width, false);
    break;
  case 'X':
    append_fit(row, text, hexadecimal(word, text), column.width, false);
    break;
  case 'S': {
    // Text is cut at its end, not its start.
    const size_t size = decimal(column, value, text);
    append_fit(row, text, std::min(size, static_cast<size_t>(column.width)),
               column.width, false);
    break;
  }
  default:
    append_fit(row, text, decimal(column, value, text), column.width, true);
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

void script_append_cell(std::string* row, const OutputColumn& column,
                        int64_t value) {
  row->append(static_cast<size_t>(column.left), ' ');
  append_value(row, column, value);
  row->append(static_cast<size_t>(column.right), ' ');
}

std::string script_cell(const OutputColumn& column, int64_t value) {
  std::string cell;
  script_append_cell(&cell, column, value);
  return cell;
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

#include "output/output.h"

#include <algorithm>
#include <cstring>

#include "symtab/symtab.h"

namespace {

constexpr size_t LINE_LENGTH = 17;  // 16 digits and the line end

// The eight digits of each byte, so that a word takes two copies.
struct ByteDigits {
  char digits[256][8];
};

constexpr ByteDigits make_byte_digits() {
  ByteDigits table{};
  for (int byte = 0; byte < 256; ++byte)
    for (int bit = 0; bit < 8; ++bit)
      table.digits[byte][bit] = (byte >> (7 - bit)) & 1 ? '1' : '0';
  return table;
}

constexpr ByteDigits BYTE_DIGITS = make_byte_digits();

// Only the low 16 bits of a word are an instruction; a word without a
// value shows as such.
void format_word(int word, char* out) {
  if (word == NO_VALUE) {
    std::memset(out, '-', 16);
  } else {
    std::memcpy(out, BYTE_DIGITS.digits[(word >> 8) & 0xFF], 8);
    std::memcpy(out + 8, BYTE_DIGITS.digits[word & 0xFF], 8);
  }
  out[16] = '\n';
}

}  // namespace

std::string derive_path(std::string_view name, std::string_view ext) {
  // Only the last component: a dot in a folder name is not an extension.
  const size_t component = name.find_last_of("/\\");
  const size_t start = component == std::string_view::npos ? 0 : component + 1;
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < start) dot = name.size();
  std::string path(name.substr(0, dot));
  path.append(ext);
  return path;
}

// The lines go straight into the output's buffer, as many at a time as a
// piece of it holds.
void object_write(OutputFile* out, const int* words, size_t count) {
  constexpr size_t LINES_PER_PIECE = OUTPUT_PIECE / LINE_LENGTH;
  for (size_t i = 0; i < count;) {
    const size_t lines = std::min(LINES_PER_PIECE, count - i);
    char* line = output_reserve(out, lines * LINE_LENGTH);
    for (size_t end = i + lines; i < end; ++i, line += LINE_LENGTH)
      format_word(words[i], line);
    output_commit(out, line);
  }
}

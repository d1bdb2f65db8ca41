#ifndef OUTPUT_NUMBERS_H_
#define OUTPUT_NUMBERS_H_

// Shared by the files of the output writers and by nothing else: the
// listing's columns, written straight into an output's buffer as printf
// would write them, the decimal ones by put_number_aligned. Every listing
// line shows a number or two, so the common widths are written in line.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/numbers.h"

// Longest formatted column: a separator and ten digits of an int.
constexpr size_t COLUMN_ROOM = 16;

// The two hex digits of each byte.
struct HexPairs {
  char pairs[256][2];
};

constexpr HexPairs make_hex_pairs() {
  HexPairs table{};
  constexpr char HEX[] = "0123456789ABCDEF";
  for (int byte = 0; byte < 256; ++byte) {
    table.pairs[byte][0] = HEX[byte >> 4];
    table.pairs[byte][1] = HEX[byte & 0xF];
  }
  return table;
}

constexpr HexPairs HEX_PAIRS = make_hex_pairs();

// The general case of put_hex.
char* put_hex_any(char* out, int value, int min_digits);

// Each writes at out and returns the end of what it wrote.

// Up to 16 spaces, written a word at a time: the room after out must
// hold 8 bytes, or 16 for more than 8 spaces.
inline char* put_spaces(char* out, int count) {
  std::memcpy(out, "        ", 8);
  if (count > 8) std::memcpy(out + 8, "        ", 8);
  return out + count;
}

// Upper-case hex with at least min_digits digits, as "%0*X" writes.
inline char* put_hex(char* out, int value, int min_digits) {
  const unsigned rest = static_cast<unsigned>(value);
  if (min_digits != 4 || rest > 0xFFFF)
    return put_hex_any(out, value, min_digits);
  std::memcpy(out, HEX_PAIRS.pairs[rest >> 8], 2);
  std::memcpy(out + 2, HEX_PAIRS.pairs[rest & 0xFF], 2);
  return out + 4;
}

#endif  // OUTPUT_NUMBERS_H_

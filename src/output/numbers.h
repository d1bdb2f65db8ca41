#ifndef OUTPUT_NUMBERS_H_
#define OUTPUT_NUMBERS_H_

// Shared by the files of the output writers and by nothing else: the
// listing's columns, written straight into an output's buffer as printf
// would write them. Every listing line shows a number or two, so the
// common widths are written in line, two digits at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/text.h"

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

// The general cases of put_decimal and put_hex.
char* put_decimal_any(char* out, int value, int width);
char* put_hex_any(char* out, int value, int min_digits);

// Each writes at out and returns the end of what it wrote.

// Up to 16 spaces, written a word at a time: the room after out must
// hold 8 bytes, or 16 for more than 8 spaces.
inline char* put_spaces(char* out, int count) {
  std::memcpy(out, "        ", 8);
  if (count > 8) std::memcpy(out + 8, "        ", 8);
  return out + count;
}

// Right-aligned in width columns, as "%*d" writes a value of 0 or more. A
// value below 100000 in five columns, the listing's commonest number, or
// in the four of a cross-reference: all the digits two at a time, then
// the leading zeros blanked.
inline char* put_decimal(char* out, int value, int width) {
  unsigned rest = static_cast<unsigned>(value);
  if (width == 4 && rest < 10000) {
    std::memcpy(out + 2, DIGIT_PAIRS + 2 * (rest % 100), 2);
    std::memcpy(out, DIGIT_PAIRS + 2 * (rest / 100), 2);
    for (int i = 0; i < 3 && out[i] == '0'; ++i)
      out[i] = ' ';
    return out + 4;
  }
  // Five digits fill four columns and more alike.
  const bool five = width == 5 || (width == 4 && rest >= 10000);
  if (!five || rest >= 100000) return put_decimal_any(out, value, width);
  std::memcpy(out + 3, DIGIT_PAIRS + 2 * (rest % 100), 2);
  rest /= 100;
  std::memcpy(out + 1, DIGIT_PAIRS + 2 * (rest % 100), 2);
  out[0] = static_cast<char>('0' + rest / 100);
  for (int i = 0; i < 4 && out[i] == '0'; ++i)
    out[i] = ' ';
  return out + 5;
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

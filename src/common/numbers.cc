/*
 * Handles what the header's inline formatters pass on: numbers of nine digits or more, and the
 * remaining column cases.
 */
#include "common/numbers.h"

#include <cstring>

// Two digits a step, from the last.
char* put_large_number(char* out, uint64_t value) {
  char* const end = out + decimal_digits(value);
  char* first = end;
  for (; value >= 100; value /= 100) {
    first -= 2;
    std::memcpy(first, DIGIT_PAIRS + 2 * (value % 100), 2);
  }
  // One or two digits are left: 12345 puts 45, then 23, and leaves 1.
  if (value >= 10)
    std::memcpy(first - 2, DIGIT_PAIRS + 2 * value, 2);
  else
    first[-1] = static_cast<char>('0' + value);
  return end;
}

char* put_number_aligned_any(char* out, int value, int width) {
  const unsigned rest = static_cast<unsigned>(value);
  for (int i = decimal_digits(rest); i < width; ++i)
    *out++ = ' ';
  return put_number(out, value);
}

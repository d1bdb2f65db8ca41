/*
 * Collects hex digits lowest first, then writes any zero padding and the digits in reverse; the
 * value 0 still gives one digit.
 */
#include "output/numbers.h"

#include <cstring>

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

}  // namespace

char* put_hex_any(char* out, int value, int min_digits) {
  unsigned rest = static_cast<unsigned>(value);
  char digits[12];
  int n = 0;
  do {
    digits[n++] = HEX_DIGITS[rest & 0xF];
    rest >>= 4;
  } while (rest != 0);
  for (int i = n; i < min_digits; ++i)
    *out++ = '0';
  while (n > 0)
    *out++ = digits[--n];
  return out;
}

#include "output/numbers.h"

#include <cstring>

namespace {

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// The two hex digits of each byte.
struct HexPairs {
  char pairs[256][2];
};

constexpr HexPairs make_hex_pairs() {
  HexPairs table{};
  for (int byte = 0; byte < 256; ++byte) {
    table.pairs[byte][0] = HEX_DIGITS[byte >> 4];
    table.pairs[byte][1] = HEX_DIGITS[byte & 0xF];
  }
  return table;
}

constexpr HexPairs HEX_PAIRS = make_hex_pairs();

// A value of 0 to 99999 in five columns, the listing's commonest number:
// all five digits two at a time, then the leading zeros blanked.
char* put_five_columns(char* out, unsigned value) {
  std::memcpy(out + 3, DIGIT_PAIRS + 2 * (value % 100), 2);
  value /= 100;
  std::memcpy(out + 1, DIGIT_PAIRS + 2 * (value % 100), 2);
  out[0] = static_cast<char>('0' + value / 100);
  for (int i = 0; i < 4 && out[i] == '0'; ++i)
    out[i] = ' ';
  return out + 5;
}

int decimal_digits(unsigned value) {
  int digits = 1;
  for (unsigned limit = 10; digits < 10 && value >= limit; limit *= 10)
    ++digits;
  return digits;
}

}  // namespace

// Every listing line shows a number or two, so the digits go straight to
// their place, two at a time.
char* put_decimal(char* out, int value, int width) {
  unsigned rest = static_cast<unsigned>(value);
  if (width == 5 && rest < 100000) return put_five_columns(out, rest);
  const int digits = decimal_digits(rest);
  for (int i = digits; i < width; ++i)
    *out++ = ' ';
  char* const end = out + digits;
  char* first = end;
  for (; rest >= 100; rest /= 100) {
    first -= 2;
    std::memcpy(first, DIGIT_PAIRS + 2 * (rest % 100), 2);
  }
  if (rest >= 10)
    std::memcpy(first - 2, DIGIT_PAIRS + 2 * rest, 2);
  else
    first[-1] = static_cast<char>('0' + rest);
  return end;
}

char* put_hex(char* out, int value, int min_digits) {
  unsigned rest = static_cast<unsigned>(value);
  if (min_digits == 4 && rest <= 0xFFFF) {
    std::memcpy(out, HEX_PAIRS.pairs[rest >> 8], 2);
    std::memcpy(out + 2, HEX_PAIRS.pairs[rest & 0xFF], 2);
    return out + 4;
  }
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

char* put_spaces(char* out, int count) {
  for (int i = 0; i < count; ++i)
    *out++ = ' ';
  return out;
}

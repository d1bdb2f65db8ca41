#include "output/numbers.h"

#include <cstring>

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

int decimal_digits(unsigned value) {
  int digits = 1;
  for (unsigned limit = 10; digits < 10 && value >= limit; limit *= 10)
    ++digits;
  return digits;
}

}  // namespace

char* put_decimal_any(char* out, int value, int width) {
  unsigned rest = static_cast<unsigned>(value);
  // Six or seven digits, the addresses of a large program, fill the
  // listing's five columns or four and more.
  if (rest >= 100000 && rest < 10000000 && width <= 6) {
    char* const end = out + (rest >= 1000000 ? 7 : 6);
    std::memcpy(end - 2, DIGIT_PAIRS + 2 * (rest % 100), 2);
    rest /= 100;
    std::memcpy(end - 4, DIGIT_PAIRS + 2 * (rest % 100), 2);
    rest /= 100;
    if (rest >= 100) {
      std::memcpy(end - 6, DIGIT_PAIRS + 2 * (rest % 100), 2);
      end[-7] = static_cast<char>('0' + rest / 100);
    } else {
      std::memcpy(end - 6, DIGIT_PAIRS + 2 * rest, 2);
    }
    return end;
  }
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

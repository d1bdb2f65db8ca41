#ifndef COMMON_NUMBERS_H_
#define COMMON_NUMBERS_H_

// Integers as decimal text, written straight into a buffer, two digits a
// step from the last: the one formatter of every number tolvar writes, in
// messages, listings, maps and answers. Each writes at out and returns the
// end of what it wrote.

#include <cstddef>
#include <cstdint>
#include <cstring>

// The most a number takes: the digits of any int64 and a sign.
constexpr size_t NUMBER_ROOM = 24;

// "00" to "99".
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

constexpr uint64_t POWERS_OF_TEN[] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

// How many digits value has, 1 for 0, without a loop: the bit length
// times 1233 / 4096, just over log10(2), is the count or one below it.
inline int decimal_digits(uint64_t value) {
  value |= 1;  // 0 has a digit; setting the low bit adds none
  const int guess = ((64 - __builtin_clzll(value)) * 1233) >> 12;
  return guess + (value >= POWERS_OF_TEN[guess]);
}

// A value below 10000 without leading zeros.
inline char* put_small_number(char* out, uint32_t value) {
  const char* high = DIGIT_PAIRS + 2 * (value / 100);
  const char* low = DIGIT_PAIRS + 2 * (value % 100);
  if (value >= 1000) *out++ = high[0];
  if (value >= 100) *out++ = high[1];
  if (value >= 10) *out++ = low[0];
  *out++ = low[1];
  return out;
}

// Four digits of a value below 10000, leading zeros and all.
inline char* put_four_digits(char* out, uint32_t value) {
  std::memcpy(out, DIGIT_PAIRS + 2 * (value / 100), 2);
  std::memcpy(out + 2, DIGIT_PAIRS + 2 * (value % 100), 2);
  return out + 4;
}

// The general cases of put_number and put_number_aligned.
char* put_large_number(char* out, uint64_t value);
char* put_number_aligned_any(char* out, int value, int width);

// As printf's "%lld" writes it: at most NUMBER_ROOM bytes. Nearly every
// number written is below 10^8, in two groups of four digits at most.
inline char* put_number(char* out, int64_t value) {
  uint64_t rest = static_cast<uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    rest = 0 - rest;
  }
  if (rest < 10000) return put_small_number(out, static_cast<uint32_t>(rest));
  if (rest >= 100000000) return put_large_number(out, rest);
  const uint32_t eight = static_cast<uint32_t>(rest);
  return put_four_digits(put_small_number(out, eight / 10000), eight % 10000);
}

// Right-aligned in width columns, as printf's "%*d" writes a value of 0
// or more: at most 16 bytes. A value below 100000 in five columns, the
// listing's commonest number, or in the four of a cross-reference: all the
// digits two at a time, then the leading zeros blanked. Inlined into
// each column writer, where the width is known.
[[gnu::always_inline]] inline char* put_number_aligned(char* out, int value,
                                                       int width) {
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
  if (!five || rest >= 100000) return put_number_aligned_any(out, value, width);
  std::memcpy(out + 3, DIGIT_PAIRS + 2 * (rest % 100), 2);
  rest /= 100;
  std::memcpy(out + 1, DIGIT_PAIRS + 2 * (rest % 100), 2);
  out[0] = static_cast<char>('0' + rest / 100);
  for (int i = 0; i < 4 && out[i] == '0'; ++i)
    out[i] = ' ';
  return out + 5;
}

#endif  // COMMON_NUMBERS_H_

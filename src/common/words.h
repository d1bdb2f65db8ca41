#ifndef COMMON_WORDS_H_
#define COMMON_WORDS_H_

// Bytes taken eight at a time, the first in the lowest byte of a word, and
// the bytes of a word that are one thing or another flagged by their top
// bit: the readers of long texts (a source's lines, a message's strings)
// find what they look for a word at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint64_t ONES = 0x0101010101010101ull;
constexpr uint64_t HIGHS = 0x8080808080808080ull;

inline uint64_t load_word(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// 0x80 in the first byte below '!' (a blank, a line end, a control
// byte), and perhaps in bytes after it, but in none before.
inline uint64_t bytes_below_bang(uint64_t word) {
  return (word - ONES * '!') & ~word & HIGHS;
}

// 0x80 in each byte of word equal to c, and in no other.
inline uint64_t bytes_equal(uint64_t word, unsigned char c) {
  constexpr uint64_t LOW7 = ~HIGHS;
  const uint64_t x = word ^ (ONES * c);
  return ~(((x & LOW7) + LOW7) | x | LOW7);
}

// 0x80 in the first byte that is 0 or c, and perhaps in bytes after it.
inline uint64_t first_zero_or(uint64_t word, unsigned char c) {
  const uint64_t x = word ^ (ONES * c);
  return ((word - ONES) & ~word & HIGHS) | ((x - ONES) & ~x & HIGHS);
}

inline size_t first_flagged(uint64_t flags) {
  return static_cast<unsigned>(__builtin_ctzll(flags)) >> 3;
}

#endif  // COMMON_WORDS_H_

#ifndef COMMON_WORDS_H_
#define COMMON_WORDS_H_

// Bytes taken eight at a time, the first in the lowest byte of a word, and
// the bytes of a word that are one thing or another flagged by their top
// bit: the readers of long texts (a source's lines, a message's strings)
// find what they look for a word at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The line feeds among the eight bytes of word, their flags summed by one
// multiplication.
inline int feeds_in_word(uint64_t word) {
  return static_cast<int>(((bytes_equal(word, '\n') >> 7) * ONES) >> 56);
}

constexpr size_t FEED_BLOCK = 64;

// The line feeds among the FEED_BLOCK bytes at bytes: a long text's lines
// are counted a block at a time, and only the block that holds the line
// looked for is walked.
inline int feeds_in_block(const char* bytes) {
#ifdef __SSE2__
  const __m128i feed = _mm_set1_epi8('\n');
  __m128i sum = _mm_setzero_si128();  // each byte counts at most four
  for (size_t k = 0; k < FEED_BLOCK; k += 16)
    sum = _mm_sub_epi8(
        sum, _mm_cmpeq_epi8(
                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k)),
                 feed));
  const __m128i halves = _mm_sad_epu8(sum, _mm_setzero_si128());
  return _mm_cvtsi128_si32(halves) + _mm_extract_epi16(halves, 4);
#else
  int feeds = 0;
  for (size_t k = 0; k < FEED_BLOCK; k += 8)
    feeds += feeds_in_word(load_word(bytes + k));
  return feeds;
#endif
}

// The language server's scans of a document's text, each beside the plain
// reading it is tested against: the line feeds of a block as a mask, to
// index a document's lines, and the end of a run of ASCII, to count a
// line's characters.

constexpr size_t MASK_BLOCK = 64;

// The line feeds among the MASK_BLOCK bytes at bytes, as the bits of a
// mask, the first byte's lowest: a byte at a time.
inline uint64_t feeds_mask_plain(const char* bytes) {
  uint64_t mask = 0;
  for (size_t k = 0; k < MASK_BLOCK; ++k)
    mask |= static_cast<uint64_t>(bytes[k] == '\n') << k;
  return mask;
}

// The same a word at a time: each byte's flag moved to the word's top
// byte by one multiplication.
inline uint64_t feeds_mask_words(const char* bytes) {
  uint64_t mask = 0;
  for (size_t k = 0; k < MASK_BLOCK / 8; ++k) {
    const uint64_t flags = bytes_equal(load_word(bytes + 8 * k), '\n') >> 7;
    mask |= ((flags * 0x0102040810204080ull) >> 56) << (8 * k);
  }
  return mask;
}

// The same sixteen bytes at a time where the processor has SSE2.
inline uint64_t feeds_mask(const char* bytes) {
#ifdef __SSE2__
  const __m128i feed = _mm_set1_epi8('\n');
  uint64_t mask = 0;
  for (size_t k = 0; k < MASK_BLOCK / 16; ++k) {
    const __m128i chunk =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    mask |= static_cast<uint64_t>(static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, feed))))
            << (16 * k);
  }
  return mask;
#else
  return feeds_mask_words(bytes);
#endif
}

// Where the ASCII bytes of text from from on end, at to at most: a byte at
// a time.
inline size_t ascii_end_plain(const char* text, size_t from, size_t to) {
  while (from < to && static_cast<unsigned char>(text[from]) < 0x80)
    ++from;
  return from;
}

// The same eight at a time, then byte by byte.
inline size_t ascii_end(const char* text, size_t from, size_t to) {
  while (from + 8 <= to && (load_word(text + from) & HIGHS) == 0)
    from += 8;
  return ascii_end_plain(text, from, to);
}

#endif  // COMMON_WORDS_H_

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

// Each scan below stands beside its plain reading, a byte at a time,
// against which it is tested: a change to what a scan looks for is made
// in both. A byte of a word is its nth, the first being the lowest.
inline unsigned char byte_of(uint64_t word, size_t n) {
  return static_cast<unsigned char>(word >> (8 * n));
}

// The index of the first byte of flags that is not 0; flags is not 0.
inline size_t first_flagged(uint64_t flags) {
  return static_cast<unsigned>(__builtin_ctzll(flags)) >> 3;
}

// 0x80 in the first byte that is a space or below (a blank, a line end, a
// control byte), and perhaps in bytes after it, but in none before.
inline uint64_t bytes_at_most_space(uint64_t word) {
  return (word - ONES * '!') & ~word & HIGHS;
}
// The index of that byte, or 8 when there is none.
inline size_t first_at_most_space_plain(uint64_t word) {
  size_t n = 0;
  while (n < 8 && byte_of(word, n) > ' ')
    ++n;
  return n;
}

// Not 0 in each byte of word that is not a space, and 0 in each space.
inline uint64_t bytes_not_space(uint64_t word) {
  return word ^ (ONES * ' ');
}
inline size_t first_not_space_plain(uint64_t word) {
  size_t n = 0;
  while (n < 8 && byte_of(word, n) == ' ')
    ++n;
  return n;
}

// 0x80 in the first byte that is not printable ASCII (below the space,
// DEL, or a byte of a longer UTF-8 sequence), and perhaps in bytes after
// it, but in none before: a message without one holds no control.
inline uint64_t first_not_printable(uint64_t word) {
  return ((word - ONES * ' ') | word | (word + ONES)) & HIGHS;
}
inline size_t first_not_printable_plain(uint64_t word) {
  size_t n = 0;
  while (n < 8 && byte_of(word, n) >= ' ' && byte_of(word, n) < 0x7F)
    ++n;
  return n;
}

// 0x80 in each byte of word equal to c, and in no other.
inline uint64_t bytes_equal(uint64_t word, unsigned char c) {
  constexpr uint64_t LOW7 = ~HIGHS;
  const uint64_t x = word ^ (ONES * c);
  return ~(((x & LOW7) + LOW7) | x | LOW7);
}
inline uint64_t bytes_equal_plain(uint64_t word, unsigned char c) {
  uint64_t flags = 0;
  for (size_t n = 0; n < 8; ++n)
    if (byte_of(word, n) == c) flags |= uint64_t{0x80} << (8 * n);
  return flags;
}

// 0x80 in the first byte that is 0 or c, and perhaps in bytes after it.
inline uint64_t first_zero_or(uint64_t word, unsigned char c) {
  const uint64_t x = word ^ (ONES * c);
  return ((word - ONES) & ~word & HIGHS) | ((x - ONES) & ~x & HIGHS);
}
inline size_t first_zero_or_plain(uint64_t word, unsigned char c) {
  size_t n = 0;
  while (n < 8 && byte_of(word, n) != 0 && byte_of(word, n) != c)
    ++n;
  return n;
}

// The bytes of word below the first flagged one, and zeros from there on.
inline uint64_t bytes_before(uint64_t word, uint64_t flags) {
  return word & (((flags & (~flags + 1)) >> 7) - 1);
}
inline uint64_t bytes_before_plain(uint64_t word, size_t first) {
  return first >= 8 ? word : word & ((uint64_t{1} << (8 * first)) - 1);
}

// The line feeds among the eight bytes of word, their flags summed by one
// multiplication.
inline int feeds_in_word(uint64_t word) {
  return static_cast<int>(((bytes_equal(word, '\n') >> 7) * ONES) >> 56);
}
inline int feeds_in_word_plain(uint64_t word) {
  int feeds = 0;
  for (size_t n = 0; n < 8; ++n)
    feeds += byte_of(word, n) == '\n';
  return feeds;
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
inline int feeds_in_block_plain(const char* bytes) {
  int feeds = 0;
  for (size_t k = 0; k < FEED_BLOCK; ++k)
    feeds += bytes[k] == '\n';
  return feeds;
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

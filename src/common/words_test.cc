#include "common/words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The index of the first flagged byte, or 8 when none is: what a plain
// reading of the first byte of a kind gives.
uint64_t first_of(uint64_t flags) {
  return flags == 0 ? 8 : first_flagged(flags);
}

// Each scan of a word beside its plain reading; both give the same.
const struct {
  const char* name;
  uint64_t (*scan)(uint64_t);
  uint64_t (*plain)(uint64_t);
} SCANS[] = {
    {"bytes_at_most_space",
     [](uint64_t w) { return first_of(bytes_at_most_space(w)); },
     [](uint64_t w) -> uint64_t { return first_at_most_space_plain(w); }},
    {"bytes_not_space", [](uint64_t w) { return first_of(bytes_not_space(w)); },
     [](uint64_t w) -> uint64_t { return first_not_space_plain(w); }},
    {"first_not_printable",
     [](uint64_t w) { return first_of(first_not_printable(w)); },
     [](uint64_t w) -> uint64_t { return first_not_printable_plain(w); }},
    {"bytes_equal line feed", [](uint64_t w) { return bytes_equal(w, '\n'); },
     [](uint64_t w) { return bytes_equal_plain(w, '\n'); }},
    {"bytes_equal )", [](uint64_t w) { return bytes_equal(w, ')'); },
     [](uint64_t w) { return bytes_equal_plain(w, ')'); }},
    {"bytes_equal /", [](uint64_t w) { return bytes_equal(w, '/'); },
     [](uint64_t w) { return bytes_equal_plain(w, '/'); }},
    {"bytes_equal 0x80", [](uint64_t w) { return bytes_equal(w, 0x80); },
     [](uint64_t w) { return bytes_equal_plain(w, 0x80); }},
    {"first_zero_or line feed",
     [](uint64_t w) { return first_of(first_zero_or(w, '\n')); },
     [](uint64_t w) -> uint64_t { return first_zero_or_plain(w, '\n'); }},
    {"bytes_before the first byte at most a space",
     [](uint64_t w) { return bytes_before(w, bytes_at_most_space(w)); },
     [](uint64_t w) {
       return bytes_before_plain(w, first_at_most_space_plain(w));
     }},
    {"feeds_in_word", [](uint64_t w) -> uint64_t { return feeds_in_word(w); },
     [](uint64_t w) -> uint64_t { return feeds_in_word_plain(w); }},
};

// The bytes where a scan's borrows and carries go wrong, if they do: the
// edges of each class, line ends, the bytes looked for, the high half.
constexpr unsigned char EDGES[] = {0,    1,    '\t', '\n', '\r', 0x1F, ' ', '~',
                                   '!',  '"',  '(',  ')',  '/',  '@',  'A', 'z',
                                   0x7F, 0x80, 0x81, 0xA0, 0xE1, 0xFF};

// A fixed sequence of words of edge bytes, the same on every run.
struct EdgeWords {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  unsigned char next_byte() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return EDGES[state % sizeof EDGES];
  }
  uint64_t next_word() {
    uint64_t word = 0;
    for (size_t n = 0; n < 8; ++n)
      word |= uint64_t{next_byte()} << (8 * n);
    return word;
  }
};

TEST(Words, ScansGiveWhatPlainReadingsGive) {
  std::vector<uint64_t> words = {
      0, ~uint64_t{0}, ONES * ' ', ONES * '\n', HIGHS, load_word("@SP\n    ")};
  for (unsigned char edge : EDGES)
    for (size_t n = 0; n < 8; ++n) {
      words.push_back((ONES * 'x' & ~(uint64_t{0xFF} << (8 * n))) |
                      uint64_t{edge} << (8 * n));
      words.push_back(ONES * edge);
    }
  EdgeWords edge_words;
  for (int i = 0; i < 100000; ++i)
    words.push_back(edge_words.next_word());
  for (const auto& scan : SCANS) {
    SCOPED_TRACE(scan.name);
    size_t differing = 0;
    for (uint64_t word : words) {
      if (scan.scan(word) == scan.plain(word)) continue;
      if (++differing <= 4) ADD_FAILURE() << std::hex << "word " << word;
    }
    EXPECT_EQ(differing, 0u);
  }
}

TEST(Words, BlocksCountTheirLineFeeds) {
  EdgeWords edge_words;
  std::string block(FEED_BLOCK, '\n');
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(feeds_in_block(block.data()), feeds_in_block_plain(block.data()));
    for (char& c : block)
      c = static_cast<char>(edge_words.next_byte());
  }
  EXPECT_EQ(feeds_in_block_plain(std::string(FEED_BLOCK, '\n').data()),
            static_cast<int>(FEED_BLOCK));
}

}  // namespace

// The language server's scans of a document's text.
namespace {

// A block of MASK_BLOCK bytes with line feeds where the pattern has them:
// none, all, the first and the last of each word and of the block, and
// bytes from 0x80 up, which a signed compare would take for small ones.
std::string block_of(const char* pattern) {
  std::string block(MASK_BLOCK, 'x');
  for (size_t i = 0; pattern[i] != '\0' && i < MASK_BLOCK; ++i)
    block[i] = pattern[i];
  return block;
}

}  // namespace

TEST(Words, FeedsMaskIsThePlainOne) {
  std::string every_eighth(MASK_BLOCK, 'a');
  for (size_t i = 7; i < MASK_BLOCK; i += 8)
    every_eighth[i] = '\n';
  const std::string blocks[] = {
      block_of(""),
      std::string(MASK_BLOCK, '\n'),
      block_of("\n"),
      every_eighth,
      block_of("\xff\x8a\n\x0a\x0b\x09\r\n\xe2\x80\xa8\n"),
      std::string(MASK_BLOCK - 1, '\x8a') + "\n",
  };
  for (const std::string& block : blocks) {
    SCOPED_TRACE(block);
    const uint64_t plain = feeds_mask_plain(block.data());
    EXPECT_EQ(feeds_mask_words(block.data()), plain);
    EXPECT_EQ(feeds_mask(block.data()), plain);
  }
}

// Every start and end in texts of ASCII with one byte past it at each
// place, and none.
TEST(Words, AsciiEndIsThePlainOne) {
  std::string texts[] = {std::string(40, 'a'), std::string(40, '\x7f')};
  std::vector<std::string> all(std::begin(texts), std::end(texts));
  for (size_t at = 0; at < 40; ++at) {
    std::string text(40, 'a');
    text[at] = static_cast<char>(0x80 + at);
    all.push_back(text);
  }
  for (const std::string& text : all)
    for (size_t from = 0; from <= text.size(); ++from)
      for (size_t to = from; to <= text.size(); ++to)
        ASSERT_EQ(ascii_end(text.data(), from, to),
                  ascii_end_plain(text.data(), from, to))
            << text << " from " << from << " to " << to;
}

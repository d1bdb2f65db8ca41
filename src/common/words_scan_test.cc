#include "common/words.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(WordScans, FeedsMaskIsThePlainOne) {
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
TEST(WordScans, AsciiEndIsThePlainOne) {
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

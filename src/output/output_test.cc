#include "output/output.h"

#include <gtest/gtest.h>

#include <string>

#include "symtab/symtab.h"
#include "test_files.h"

namespace {

class Listing : public testing::Test {
 protected:
  void SetUp() override {
    stream_ = std::tmpfile();
    ASSERT_NE(stream_, nullptr);
    symtab_init();
  }
  void TearDown() override {
    std::fclose(stream_);
    symtab_reset();
  }
  std::string written() {
    listing_end();
    return read_stream(stream_);
  }
  FILE* stream_ = nullptr;
};

TEST_F(Listing, LineColumnsFollowTheRadix) {
  const struct {
    ListingRadix radix;
    const char* expected;
  } CASES[] = {
      {RADIX_DEFAULT,
       "\n             // add\n    0     2  @2\n    1  EC10  D=A\n"
       "    2        (LOOP)\n"},
      {RADIX_DECIMAL,
       "\n             // add\n    0     2  @2\n    1 60432  D=A\n"
       "    2        (LOOP)\n"},
      {RADIX_HEX,
       "\n             // add\n 0000  0002  @2\n 0001  EC10  D=A\n"
       " 0002        (LOOP)\n"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.radix);
    std::rewind(stream_);
    listing_begin(stream_, c.radix);
    list_line("", NO_VALUE, NO_VALUE, false);
    list_line("// add", NO_VALUE, NO_VALUE, false);
    list_line("@2", 0, 2, false);
    list_line("D=A", 1, 0xEC10, true);
    list_line("(LOOP)", 2, NO_VALUE, false);
    EXPECT_EQ(written(), c.expected);
  }
}

TEST_F(Listing, WideNumbersOverflowTheirColumns) {
  listing_begin(stream_, RADIX_DEFAULT);
  list_line("@1", 123456, 1, false);
  listing_begin(stream_, RADIX_HEX);
  list_line("@1", 0x12345, 1, false);
  EXPECT_EQ(written(), "123456     1  @1\n 12345  0001  @1\n");
}

TEST_F(Listing, DecimalColumnsMatchPrintf) {
  // Every width from one digit to ten, at both ends of each.
  const int VALUES[] = {0,     1,      9,      10,      99,       100,
                        999,   1000,   9999,   10000,   99999,    100000,
                        999999, 1000000, 123456789, 1000000000, 2147483647};
  listing_begin(stream_, RADIX_DECIMAL);
  std::string expected;
  for (int value : VALUES) {
    list_line("@x", value, value, false);
    char line[64];
    std::snprintf(line, sizeof line, "%5d %5d  @x\n", value, value);
    expected += line;
  }
  EXPECT_EQ(written(), expected);
}

void define_example_symbols() {
  symtab_define("i", 16, 0);
  for (int address : {9, 0, 4, 4}) symtab_add_reference("i", address);
  symtab_define("LOOP", 2, SYM_CODE);
  for (int address : {11, 2, 2}) symtab_add_reference("LOOP", address);
  symtab_add_reference("R0", 3);
}

TEST_F(Listing, SymbolsInDecimal) {
  define_example_symbols();
  listing_begin(stream_, RADIX_DEFAULT);
  write_symbol_listing();
  EXPECT_EQ(written(),
            "\nData Symbols\n\n"
            "   16 D  i\n"
            "                0    4    9\n"
            "24576 D  KBD\n"
            "16384 D  SCREEN\n"
            "\nCode Symbols\n\n"
            "    2 C  LOOP\n"
            "                2   11\n");
}

TEST_F(Listing, SymbolsInHex) {
  define_example_symbols();
  listing_begin(stream_, RADIX_HEX);
  write_symbol_listing();
  EXPECT_EQ(written(),
            "\nData Symbols\n\n"
            "0010  D  i\n"
            "             0000 0004 0009\n"
            "6000  D  KBD\n"
            "4000  D  SCREEN\n"
            "\nCode Symbols\n\n"
            "0002  C  LOOP\n"
            "             0002 000B\n");
}

TEST_F(Listing, ReferencesWrapAfterTwelve) {
  symtab_define("x", 16, 0);
  for (int address = 0; address < 25; ++address)
    symtab_add_reference("x", address);
  listing_begin(stream_, RADIX_DEFAULT);
  write_symbol_listing();
  const std::string refs =
      "   16 D  x\n"
      "                0    1    2    3    4    5    6    7    8    9   10"
      "   11\n"
      "               12   13   14   15   16   17   18   19   20   21   22"
      "   23\n"
      "               24\n";
  EXPECT_NE(written().find(refs), std::string::npos) << written();
}

TEST(ObjectFile, OneLineOfSixteenDigitsPerWord) {
  const std::string path = write_temp_file("") + ".hack";
  const int words[] = {21, 0xEA87, 0xFC10, NO_VALUE, 0x1FFFF};
  write_object_file(path.c_str(), words, std::size(words));
  EXPECT_EQ(read_file(path),
            "0000000000010101\n1110101010000111\n1111110000010000\n"
            "----------------\n1111111111111111\n");
}

TEST(ObjectFileDeathTest, FullDiskIsAFailure) {
  const int words[] = {1};
  EXPECT_EXIT(write_object_file("/dev/full", words, 1),
              testing::ExitedWithCode(255),
              "^Could not write output file \"/dev/full\": No space left on "
              "device\n$");
}

}  // namespace

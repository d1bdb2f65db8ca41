/*
 * Compares the listing and the object file byte for byte with expected text, collected in a string
 * through an in-memory OutputFile. Tests on the fixture get a fresh symbol table, call open to
 * choose the radix, and read the result through written. The remaining tests manage their own
 * output; the last one also runs the assemble pass and resolves symbols, because a listing of
 * lines needs a finished run.
 */
#include "output/output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cerrno>

#include "symtab/symtab.h"
#include "test_files.h"
#include "translate/translate.h"

namespace {

class Listing : public testing::Test {
 protected:
  void SetUp() override { symtab_init(); }
  void TearDown() override { symtab_reset(); }
  // Clears the text first, so that one test can list in several radices in turn.
  void open(ListingRadix radix) {
    text_.clear();
    radix_ = radix;
    output_open_memory(&out_, &text_);
  }
  void list_line(std::string_view text, int address, int value,
                 bool is_instruction) {
    listing_put_line(&out_, radix_, text, address, value, is_instruction);
  }
  void write_symbol_listing() { listing_write_symbols(&out_, radix_); }
  std::string written() {
    // Closing comes before the text is read, as bytes may still wait in the output's buffer.
    EXPECT_EQ(output_close(&out_), 0);
    return text_;
  }
  OutputFile out_;
  std::string text_;
  ListingRadix radix_ = RADIX_DEFAULT;
};

// Only the default radix mixes bases: the compute word 0xEC10 shows as EC10 there and as 60432 in
// decimal. An empty text gives a bare line end; a comment stands after 13 spaces, 5 for the
// address, 6 for the value and 2 between.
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
    open(c.radix);
    list_line("", NO_VALUE, NO_VALUE, false);
    list_line("// add", NO_VALUE, NO_VALUE, false);
    list_line("@2", 0, 2, false);
    list_line("D=A", 1, 0xEC10, true);
    list_line("(LOOP)", 2, NO_VALUE, false);
    EXPECT_EQ(written(), c.expected);
  }
}

// A column's width is a minimum: a digit too many pushes the rest of the line right, and none is
// dropped.
TEST_F(Listing, WideNumbersOverflowTheirColumns) {
  open(RADIX_DEFAULT);
  list_line("@1", 123456, 1, false);
  EXPECT_EQ(written(), "123456     1  @1\n");
  open(RADIX_HEX);
  list_line("@1", 0x12345, 1, false);
  EXPECT_EQ(written(), " 12345  0001  @1\n");
}

// The columns are written without printf, and must read as printf's: every
// decimal width from one digit to ten, at both ends of each; four hex
// digits, then wider ones past 0xFFFF.
TEST_F(Listing, ColumnsMatchPrintf) {
  const struct {
    ListingRadix radix;
    const char* format;
    std::vector<int> values;
  } CASES[] = {
      {RADIX_DECIMAL,
       "%5d %5d  @x\n",
       {0,       1,       9,        10,        99,         100,       999,
        1000,    9999,    10000,    99999,     100000,     999999,    1000000,
        1234567, 9999999, 10000000, 123456789, 1000000000, 2147483647}},
      {RADIX_HEX,
       " %04X  %04X  @x\n",
       {0, 1, 0xF, 0x10, 0xFF, 0x100, 0xABCD, 0xFFFF, 0x10000, 0x12345, 0xFFFFF,
        0x100000, 0x7FFFFFFF}},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.format);
    open(c.radix);
    std::string expected;
    for (int value : c.values) {
      // Each value fills both columns, so the address and value writers are checked together.
      list_line("@x", value, value, false);
      char line[64];
      std::snprintf(line, sizeof line, c.format, value, value);
      expected += line;
    }
    EXPECT_EQ(written(), expected);
  }
}

void define_example_symbols() {
  define_symbol("i", 16, SYMBOL_VARIABLE);
  for (int address : {0, 4, 9})
    add_reference("i", address);
  define_symbol("LOOP", 2, SYMBOL_LABEL);
  for (int address : {2, 11})
    add_reference("LOOP", address);
  // R0 has a use but no row in the expected listings, while KBD and SCREEN have rows without a
  // use.
  add_reference("R0", 3);
}

// The first use ends in column 17: twelve spaces of indent, one separator and a width of four.
TEST_F(Listing, SymbolsInDecimal) {
  define_example_symbols();
  open(RADIX_DEFAULT);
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

// Four digits and two spaces take the room of five digits and one space, so the kind letter keeps
// its column.
TEST_F(Listing, SymbolsInHex) {
  define_example_symbols();
  open(RADIX_HEX);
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
  define_symbol("x", 16, SYMBOL_VARIABLE);
  // 25 uses make two full lines and one with a single address, so both the wrap and the short last
  // line are covered.
  for (int address = 0; address < 25; ++address)
    add_reference("x", address);
  open(RADIX_DEFAULT);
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
  std::string text;
  OutputFile out;
  output_open_memory(&out, &text);
  // 0x1FFFF has a bit above the low 16, which must not show; NO_VALUE must give dashes.
  const int words[] = {21, 0xEA87, 0xFC10, NO_VALUE, 0x1FFFF};
  object_write(&out, words, std::size(words));
  EXPECT_EQ(output_close(&out), 0);
  EXPECT_EQ(text,
            "0000000000010101\n1110101010000111\n1111110000010000\n"
            "----------------\n1111111111111111\n");
}

// A write that fails is kept, and nothing is written after it.
TEST(OutputFile, KeepsTheFirstFailure) {
  OutputFile out;
  // The device opens normally and refuses writes with ENOSPC, so the error appears at the flush
  // and must still be there at the close.
  ASSERT_TRUE(output_open(&out, "/dev/full"));
  const std::string line(100, 'x');
  for (int i = 0; i < 2000; ++i)
    output_put(&out, line);
  EXPECT_FALSE(output_flush(&out));
  EXPECT_EQ(output_close(&out), ENOSPC);
  EXPECT_FALSE(output_open(&out, "/nonexistent/folder/file"));
}

// A listing of a finished run: each line with the address and word the
// pass gave it.
TEST(ListingLines, TakeTheWordsOfTheRun) {
  symtab_init();
  translate_reset();
  // The label takes address 1 from the D=A after it, and @L then shows that 1 as its value. The
  // indent and the comment must come through unchanged.
  const std::string source = "  @x\n(L)\nD=A // c\n\n@L\n";
  PassOptions options{};
  options.every_use = true;
  assemble_pass(source_text(source), options);
  resolve_symbols();
  std::string text;
  OutputFile out;
  output_open_memory(&out, &text);
  listing_write_lines(&out, source_text(source), RADIX_DEFAULT);
  EXPECT_EQ(output_close(&out), 0);
  EXPECT_EQ(text,
            "    0    16    @x\n"
            "    1        (L)\n"
            "    1  EC10  D=A // c\n"
            "\n"
            "    2     1  @L\n");
  symtab_reset();
}

}  // namespace

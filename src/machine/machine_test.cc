/*
 * Checks the Hack instruction tables both ways, from mnemonics to shifted bits and from words back
 * to text, and then the suggestions for misspelled fields. Encoder results are compared with
 * literal numbers, while the round trip walks whatever field_rows hands out, so a new row is
 * covered without a change here.
 */
#include "machine/machine.h"

#include <gtest/gtest.h>

namespace {

TEST(Machine, EncodeEveryGroup) {
  EXPECT_EQ(dest_bits(""), 0);
  EXPECT_EQ(jump_bits(""), 0);
  EXPECT_EQ(comp_bits(""), -1);
  EXPECT_EQ(dest_bits("AMD"), 56);
  EXPECT_EQ(dest_bits("MDA"), 56);
  EXPECT_EQ(dest_bits("DM"), 3 << 3);
  EXPECT_EQ(comp_bits("M|D"), 0x1540);
  EXPECT_EQ(comp_bits("M"), 0x1C00);
  EXPECT_EQ(comp_bits("1+D"), comp_bits("D+1"));
  EXPECT_EQ(comp_bits("D&A"), 0);
  EXPECT_EQ(jump_bits("JMP"), 7);
  EXPECT_EQ(jump_bits("JLE"), 6);
  for (const char* unknown : {"amd", "MM", "ADMX"}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(dest_bits(unknown), -1);
  }
  EXPECT_EQ(comp_bits("D+2"), -1);
  EXPECT_EQ(comp_bits("d"), -1);
  EXPECT_EQ(jump_bits("JMPX"), -1);
  EXPECT_EQ(jump_bits("jmp"), -1);
  // AM is 5 << 3 = 0x28 and M-1 is 0x72 << 6 = 0x1C80; with the prefix 0xE000 they make 0xFCA8.
  EXPECT_EQ(compute_word(dest_bits("AM"), comp_bits("M-1"), jump_bits("")),
            0xFCA8);
}

// The decoder reads back what the encoder wrote, in the usual spelling.
TEST(Machine, DecodesWhatItEncodes) {
  for (FieldKind kind : {FIELD_DEST, FIELD_COMP, FIELD_JUMP}) {
    size_t count;
    const FieldRow* rows = field_rows(kind, &count);
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(rows[i].mnemonic);
      const char* usual = field_mnemonic(kind, rows[i].bits);
      ASSERT_NE(usual, nullptr);
      size_t again_count;
      const FieldRow* again = field_rows(kind, &again_count);
      bool found = false;
      // The usual spelling must itself be a row with the same bits, which ties the separate table
      // of dest spellings to the encoder's rows.
      for (size_t j = 0; j < again_count; ++j)
        found |= std::string(again[j].mnemonic) == usual &&
                 again[j].bits == rows[i].bits;
      EXPECT_TRUE(found);
    }
  }
  EXPECT_STREQ(field_mnemonic(FIELD_DEST, 7), "AMD");
  EXPECT_EQ(field_mnemonic(FIELD_COMP, 0x7F), nullptr);
  // 0xFFFF has the prefix but a comp no row holds, 0x8000 lacks the prefix: both come out as
  // digits. 0x10123 is first cut to 0x0123, which is 291.
  const struct {
    int word;
    const char* text;
  } WORDS[] = {
      {21, "@21"},
      {0xFC10, "D=M"},
      {0xEA87, "0;JMP"},
      {0xFCA8, "AM=M-1"},
      {0xE302, "D;JEQ"},
      {0xFFFF, "1111111111111111"},
      {0x8000, "1000000000000000"},
      {0x10123, "@291"},
  };
  for (const auto& w : WORDS) {
    SCOPED_TRACE(w.text);
    EXPECT_EQ(word_text(w.word), w.text);
  }
  EXPECT_EQ(word_dest(0xFCA8), 5);
  EXPECT_EQ(word_comp(0xFCA8), 0x72);
  EXPECT_EQ(word_jump(0xEA87), 7);
}

TEST(Machine, ClosestField) {
  // Another case is tried before the one-byte rule, so d still finds D. X+1 is one edit from D+1,
  // A+1 and M+1 alike; the earliest row wins.
  const struct {
    FieldKind kind;
    const char* text;
    const char* closest;
  } CASES[] = {
      {FIELD_COMP, "m+1", "M+1"},
      {FIELD_JUMP, "jmp", "JMP"},
      {FIELD_DEST, "d", "D"},
      {FIELD_DEST, "amd", "AMD"},
      {FIELD_JUMP, "JMPP", "JMP"},
      {FIELD_COMP, "X+1", "D+1"},
      {FIELD_COMP, "", ""},
      {FIELD_JUMP, "XYZW", ""},
      // One edit from a byte reaches nearly anything: no suggestion.
      {FIELD_DEST, "X", ""},
      {FIELD_COMP, "X", ""},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(closest_field(c.kind, c.text), c.closest);
  }
}

}  // namespace

#include "translate/translate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "output/output.h"
#include "symtab/symtab.h"
#include "test_files.h"

namespace {

class Translate : public testing::Test {
 protected:
  void SetUp() override {
    translate_reset();
    run_counters()->counting = true;
    symtab_init();
  }
  void TearDown() override { symtab_reset(); }
};

// Runs the assemble pass and resolution over source.
std::vector<int> assemble_text(std::string_view source) {
  assemble_pass(memory_source(source), PASS_ASSEMBLE);
  resolve_symbols();
  return std::vector<int>(code_words(), code_words() + code_size());
}

TEST(FieldTables, EncodeEveryGroup) {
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
}

TEST(FieldTables, ClosestField) {
  const struct {
    FieldKind kind;
    const char* text;
    const char* closest;
  } CASES[] = {
      {FIELD_COMP, "m+1", "M+1"},  {FIELD_JUMP, "jmp", "JMP"},
      {FIELD_DEST, "d", "D"},      {FIELD_DEST, "amd", "AMD"},
      {FIELD_JUMP, "JMPP", "JMP"}, {FIELD_COMP, "X+1", "D+1"},
      {FIELD_COMP, "", ""},        {FIELD_JUMP, "XYZW", ""},
      {FIELD_DEST, "X", "M"},  // one edit from "M", never the empty dest
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(closest_field(c.kind, c.text), c.closest);
  }
}

TEST(SymbolNames, AllowedCharacters) {
  const struct {
    const char* name;
    bool valid;
  } CASES[] = {
      {"LOOP", true}, {"a_b.c$d:e", true}, {"x9", true},
      {"_1", true},   {"a-b", false},      {"a+b", false},
      {"9x", false},  {"\x80x", false},    {"caf\xc3\xa9", false},
      {"a b", false},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_symbol_name(c.name), c.valid);
  }
}

TEST_F(Translate, AssemblesEveryKindOfLine) {
  const std::vector<int> words = assemble_text(
      "// comment\n"
      "@21\n"
      "@0123\n"
      "@000032767\n"
      "D=M\n"
      "AM=M-1\n"
      "0;JMP\n"
      "@R5\n"
      "(END)\n"
      "@END\n");
  EXPECT_EQ(words,
            (std::vector<int>{21, 123, 32767, 0xFC10, 0xFCA8, 0xEA87, 5, 7}));
  EXPECT_EQ(rom_address(), 8);
  EXPECT_EQ(ram_next(), 16);
}

TEST_F(Translate, VariablesTakeRamInOrderOfFirstUse) {
  const std::vector<int> words =
      assemble_text("@sum\n@LOOP\n@i\n(LOOP)\n@i\n@sum\n@LOOP\n@LOOP\n");
  // LOOP is forward referenced, so it sits between sum and i in table order
  // but keeps its ROM address.
  EXPECT_EQ(words, (std::vector<int>{16, 3, 17, 17, 16, 3, 3}));
  EXPECT_EQ(ram_next(), 18);
  const RunCounters* c = run_counters();
  EXPECT_EQ(c->lines, 8);
  EXPECT_EQ(c->references, 7);
  // A variable has no value until resolution, so each of its uses is a
  // forward reference, as is the first use of LOOP.
  EXPECT_EQ(c->forward_refs, 5);
  EXPECT_EQ(c->labels, 1);
  EXPECT_EQ(c->symbols, 26);
  EXPECT_EQ(c->variables, 2);
  EXPECT_EQ(c->variable_refs, 4);
}

TEST_F(Translate, LabelReferencedBeforeDefinitionIsPatchedEverywhere) {
  const std::vector<int> words =
      assemble_text("@END\n@END\nD=A\n@END\n(END)\n0;JMP\n");
  EXPECT_EQ(words, (std::vector<int>{4, 4, 0xEC10, 4, 0xEA87}));
}

TEST_F(Translate, EmptySourceGivesNoCode) {
  EXPECT_TRUE(assemble_text("// only\n\n   \n").empty());
  EXPECT_EQ(rom_address(), 0);
}

TEST_F(Translate, LabelsMayUseAnyText) {
  const std::vector<int> words = assemble_text("(3)\n@3\n(a-b)\n()\n@1\n");
  EXPECT_EQ(words, (std::vector<int>{3, 1}));
  EXPECT_EQ(symtab_intern("a-b")->value, 1);
  EXPECT_EQ(symtab_intern("")->value, 1);
}

TEST_F(Translate, VariablesRunPastTheScreen) {
  std::string source;
  for (int i = 0; i < 16369; ++i)
    source += "@v" + std::to_string(i) + "\n";
  const std::vector<int> words = assemble_text(source);
  EXPECT_EQ(words.back(), 16384);
  EXPECT_EQ(ram_next(), 16385);
}

TEST_F(Translate, SourceErrorsEndTheRun) {
  const struct {
    const char* source;
    const char* message;
  } CASES[] = {
      {"@\n", "^Line 1: @ command missing argument.\n$"},
      {"\n@-1\n", "^Line 2: \"-1\" is not a valid number.\n$"},
      {"@12a\n", "^Line 1: \"12a\" is not a valid number.\n$"},
      {"@32768\n", "^Line 1: \"32768\" is not a valid number.\n$"},
      {"@99999999999999999999\n",
       "^Line 1: \"99999999999999999999\" is not a valid number.\n$"},
      {"@a-b\n", "^Line 1: \"a-b\" is not a valid symbol name.\n$"},
      {"X=0\n", "^Line 1: unknown dest field \"X\".\n$"},
      {"D=\n", "^Line 1: unknown comp field \"\".\n$"},
      {"D=Q;JMPX\n", "^Line 1: unknown comp field \"Q\".\n$"},
      {"0;JMPX\n", "^Line 1: unknown jump field \"JMPX\".\n$"},
      {"(L)\n@1\n(L)\n", "^Line 3: label \"L\" is multiply defined.\n$"},
      {"(SCREEN)\n", "^Line 1: label \"SCREEN\" is multiply defined.\n$"},
      {"(R0)\n", "^Line 1: label \"R0\" is multiply defined.\n$"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.source);
    EXPECT_EXIT(assemble_text(c.source), testing::ExitedWithCode(255),
                c.message);
  }
}

// A source that changed between the passes stops the listing pass. The
// lines listed before the error reach the listing, to a file or to
// standard output, and standard output comes out before the message.
TEST_F(Translate, ListingKeepsTheLinesBeforeAnError) {
  const std::string changed = "@1\nD=A\nD=X\n";
  const std::string path = scratch_path(".lst");
  EXPECT_EXIT(
      {
        listing_open(path.c_str(), RADIX_DEFAULT);
        assemble_pass(memory_source(changed), PASS_LIST);
      },
      testing::ExitedWithCode(255), "^Line 3: unknown comp field \"X\".\n$");
  EXPECT_EQ(read_file(path), "    0     1  @1\n    1  EC10  D=A\n");
  EXPECT_EXIT(
      {
        dup2(2, 1);  // standard output too, in order, for the matcher
        listing_open(nullptr, RADIX_DEFAULT);
        assemble_pass(memory_source(changed), PASS_LIST);
      },
      testing::ExitedWithCode(255),
      "^    0     1  @1\n    1  EC10  D=A\nLine 3: unknown comp field");
}

}  // namespace

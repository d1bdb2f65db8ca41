/*
 * Tests the symbol table through its public functions: its starting contents, forward references,
 * sorted order and long names. The table is global, so the fixture fills it before each test and
 * empties it afterwards, and no symbol pointer may outlive its test. Small helpers walk the table
 * and the reference lists into vectors, which lets a test compare order as well as content.
 */
#include "symtab/symtab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace {

class Symtab : public testing::Test {
 protected:
  void SetUp() override { symtab_init(); }
  void TearDown() override { symtab_reset(); }
};

// The names are copied, so the result stays usable after the table is reset.
std::vector<std::string> names_in_order() {
  std::vector<std::string> names;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s))
    names.emplace_back(s->name);
  return names;
}

std::vector<int> references_of(const Symbol* symbol) {
  std::vector<int> refs;
  for (const int* r = symbol_first_reference(symbol); r != nullptr;
       r = symbol_next_reference(symbol, r))
    refs.push_back(*r);
  return refs;
}

// Compares names one by one along the table order instead of hashing, which gives the tests a
// second route to check symtab_find against.
Symbol* find(const std::string& name) {
  for (Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s))
    if (s->name == name) return s;
  return nullptr;
}

// The value by a walk of the table, which adds nothing: NO_VALUE for a
// name that is not there.
int value_of(const std::string& name) {
  const Symbol* symbol = find(name);
  return symbol != nullptr ? symbol->value : NO_VALUE;
}

TEST_F(Symtab, StartsWithThePredefinedSymbols) {
  const std::vector<std::string> expected = {
      "SP",  "LCL", "ARG", "THIS", "THAT", "R0",     "R1", "R2",
      "R3",  "R4",  "R5",  "R6",   "R7",   "R8",     "R9", "R10",
      "R11", "R12", "R13", "R14",  "R15",  "SCREEN", "KBD"};
  EXPECT_EQ(names_in_order(), expected);
  EXPECT_EQ(value_of("R13"), 13);
  EXPECT_EQ(value_of("KBD"), 24576);
  EXPECT_EQ(value_of("SCREEN"), 16384);
  // Lookup is by exact case, and the R names stop at R15.
  EXPECT_EQ(value_of("kbd"), NO_VALUE);
  EXPECT_EQ(value_of("R16"), NO_VALUE);
  EXPECT_EQ(find("R0")->kind, SYMBOL_PREDEFINED);
  EXPECT_FALSE(find("R0")->listed);
  EXPECT_TRUE(find("KBD")->listed);
  // Pointers are compared: both routes must reach the same record, not just an equal one.
  EXPECT_EQ(symtab_find("R13"), find("R13"));
  EXPECT_EQ(symtab_find("r13"), nullptr);
}

TEST_F(Symtab, ReferenceBeforeDefinitionKeepsItsAddresses) {
  add_reference("x", 5);
  Symbol* x = find("x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->value, NO_VALUE);
  EXPECT_EQ(x->kind, SYMBOL_UNRESOLVED);
  EXPECT_EQ(references_of(x), std::vector<int>{5});
  EXPECT_EQ(names_in_order().back(), "x");

  // Defining the name must fill in the record that the reference created. The pointer x, taken
  // earlier, is still good because records don't move.
  define_symbol("x", 12, SYMBOL_LABEL);
  EXPECT_EQ(x->value, 12);
  EXPECT_EQ(x->kind, SYMBOL_LABEL);
  EXPECT_EQ(references_of(x), std::vector<int>{5});
  EXPECT_EQ(value_of("x"), 12);
  EXPECT_EQ(symtab_intern("x"), x);  // found, not added again
  // The 23 predefined symbols and x; a second record for x would make 25.
  EXPECT_EQ(names_in_order().size(), 24u);
}

TEST_F(Symtab, SortIgnoresCaseFirst) {
  // Drops the predefined symbols, so that only the names listed here are sorted.
  symtab_reset();
  for (const char* name : {"b", "B", "a", "_x", "A1", "LOOP2", "loop", "Loop",
                           "R2", "R10", "abc", "_tmp", ""})
    define_symbol(name, 0, SYMBOL_VARIABLE);
  std::vector<std::string> sorted;
  for (const Symbol* s : symtab_sorted_by_name())
    sorted.emplace_back(s->name);
  // '_' (95) sorts before 'a' (97), and "R10" before "R2" because bytes are compared, not numbers.
  // "B" and "b" are equal once folded, so exact order puts the capital first.
  const std::vector<std::string> expected = {
      "",  "_tmp", "_x",   "a",     "A1",  "abc", "B",
      "b", "Loop", "loop", "LOOP2", "R10", "R2"};
  EXPECT_EQ(sorted, expected);
  // The table keeps its own order: the sort is a view.
  EXPECT_EQ(names_in_order().front(), "b");
}

// The two names differ only in their last byte, after 300 equal ones. If a name were cut short,
// both would share one record and one value.
TEST_F(Symtab, LongNamesAreKeptWhole) {
  const std::string stem(300, 'n');
  define_symbol(stem + "1", 1, SYMBOL_VARIABLE);
  define_symbol(stem + "2", 2, SYMBOL_VARIABLE);
  EXPECT_EQ(value_of(stem + "1"), 1);
  EXPECT_EQ(value_of(stem + "2"), 2);
}

}  // namespace

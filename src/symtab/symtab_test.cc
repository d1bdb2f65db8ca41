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

std::vector<std::string> names_in_order() {
  std::vector<std::string> names;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s))
    names.push_back(s->name);
  return names;
}

std::vector<int> references_of(const Symbol* symbol) {
  std::vector<int> refs;
  for (const int* r = symbol_first_reference(symbol); r != nullptr;
       r = symbol_next_reference(symbol, r))
    refs.push_back(*r);
  return refs;
}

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
  EXPECT_EQ(value_of("kbd"), NO_VALUE);
  EXPECT_EQ(value_of("R16"), NO_VALUE);
  EXPECT_EQ(find("R0")->flags, SYM_PREDEFINED | SYM_UNLISTED);
  EXPECT_EQ(find("KBD")->flags, SYM_PREDEFINED);
}

TEST_F(Symtab, ReferenceBeforeDefinitionKeepsItsAddresses) {
  add_reference("x", 5);
  Symbol* x = find("x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->value, NO_VALUE);
  EXPECT_EQ(x->flags, SYM_UNRESOLVED);
  EXPECT_EQ(references_of(x), std::vector<int>{5});
  EXPECT_EQ(names_in_order().back(), "x");

  define_symbol("x", 12, SYM_CODE);
  EXPECT_EQ(x->value, 12);
  EXPECT_EQ(x->flags, SYM_CODE);
  EXPECT_EQ(references_of(x), std::vector<int>{5});
  EXPECT_EQ(value_of("x"), 12);
  EXPECT_EQ(symtab_intern("x"), x);  // found, not added again
  EXPECT_EQ(names_in_order().size(), 24u);
}

TEST_F(Symtab, NormalizingSortsAndDropsRepeats) {
  for (int address : {7, 3, 7, 3, 9})
    add_reference("a", address);
  add_reference("b", 4);
  symbol_normalize_references(find("a"));
  symbol_normalize_references(find("b"));
  symbol_normalize_references(find("SP"));
  EXPECT_EQ(references_of(find("a")), (std::vector<int>{3, 7, 9}));
  EXPECT_EQ(references_of(find("b")), std::vector<int>{4});
  EXPECT_TRUE(references_of(find("SP")).empty());
}

TEST_F(Symtab, SortIgnoresCaseFirst) {
  symtab_reset();
  for (const char* name : {"b", "B", "a", "_x", "A1", "LOOP2", "loop", "Loop",
                           "R2", "R10", "abc", "_tmp", ""})
    define_symbol(name, 0, 0);
  symtab_sort_by_name();
  const std::vector<std::string> expected = {
      "",  "_tmp", "_x",   "a",     "A1",  "abc", "B",
      "b", "Loop", "loop", "LOOP2", "R10", "R2"};
  EXPECT_EQ(names_in_order(), expected);
  // Lookups still work in the new order.
  EXPECT_EQ(value_of("R2"), 0);
  EXPECT_EQ(value_of("nope"), NO_VALUE);
}

TEST_F(Symtab, LongNamesAreKeptWhole) {
  const std::string stem(300, 'n');
  define_symbol(stem + "1", 1, 0);
  define_symbol(stem + "2", 2, 0);
  EXPECT_EQ(value_of(stem + "1"), 1);
  EXPECT_EQ(value_of(stem + "2"), 2);
}

}  // namespace

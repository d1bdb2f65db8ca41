#ifndef SYMTAB_SYMTAB_H_
#define SYMTAB_SYMTAB_H_

#include <cstdint>
#include <string>
#include <string_view>

struct IntArray;

// A symbol's value, or an instruction word, that is not known yet.
constexpr int NO_VALUE = -1;

constexpr uint32_t SYM_CODE = 1;        // a code label
constexpr uint32_t SYM_PREDEFINED = 2;  // one of the platform's names
constexpr uint32_t SYM_UNLISTED = 4;    // left out of the symbol listing
// A symbol that was referenced but not yet defined or resolved.
constexpr uint32_t SYM_UNRESOLVED = 0xFFFFFFFF;

struct Symbol {
  std::string name;
  int value;
  uint32_t flags;
  // ROM addresses that refer to the symbol, in the order recorded; nullptr
  // until the first one.
  IntArray* references;
  // Where the symbol first appears (a use or a label's definition), and
  // where a label is defined, when the pass records them; 0 otherwise.
  int64_t line;
  int64_t defined_line;
};

// Empties the table, then adds the 23 predefined symbols in platform order.
void symtab_init();

// Releases every record, leaving the table empty.
void symtab_reset();

// The named record, added without a value, without flags and at the end
// of the table order if there is none: the one lookup a pass makes for a
// name, whether it reads the value, defines it or records a use.
Symbol* symtab_intern(std::string_view name);

// Records a use of the symbol at a ROM address.
void symbol_add_reference(Symbol* symbol, int address);

// Walk in table order: insertion order until symtab_sort_by_name.
Symbol* symtab_first();
Symbol* symtab_next(const Symbol* symbol);

// Walk a symbol's references in stored order; nullptr past the last.
const int* symbol_first_reference(const Symbol* symbol);
const int* symbol_next_reference(const Symbol* symbol, const int* position);

// Reorders the table by name, ignoring case first, then exactly.
void symtab_sort_by_name();

// Sorts the references ascending and keeps each address once.
void symbol_normalize_references(Symbol* symbol);

#endif  // SYMTAB_SYMTAB_H_

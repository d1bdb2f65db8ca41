#ifndef SYMTAB_SYMTAB_H_
#define SYMTAB_SYMTAB_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A symbol's value, or an instruction word, that is not known yet.
constexpr int NO_VALUE = -1;

enum SymbolKind : uint8_t {
  SYMBOL_UNRESOLVED = 0,  // used, but not yet defined or resolved
  SYMBOL_LABEL = 1,       // names a ROM address
  SYMBOL_VARIABLE = 2,    // given a RAM address by resolution
  SYMBOL_PREDEFINED = 3,  // one of the platform's names
};

// A place in the source: a line and the byte columns of a name on it, end
// exclusive; line 0 when nothing was recorded.
struct SourcePlace {
  int64_t line;
  int64_t column;
  int64_t end_column;
};

// ROM addresses that refer to a symbol, ascending.
struct References {
  int* addresses;  // nullptr until the first
  uint32_t count;
  uint32_t room;
};

// A symbol's record and its name stay where they are, and as they are,
// until the table is reset.
struct Symbol {
  std::string_view name;
  int value;
  SymbolKind kind;
  bool listed;  // shown in the listing's symbol table
  References references;
  // Where the symbol first appears, a use or a label's definition, and
  // where it is defined (a label's name in its line, a variable's first
  // use), when the pass records them.
  int64_t first_line;
  SourcePlace definition;
};

// Empties the table, then adds the 23 predefined symbols in platform order.
void symtab_init();

// Releases every record, leaving the table empty.
void symtab_reset();

// The named record, added unresolved at the end of the table order if
// there is none: the one lookup a pass makes for a name, whether it reads
// the value, defines it or records a use.
Symbol* symtab_intern(std::string_view name);

// The named record, or nullptr: a lookup that adds nothing.
const Symbol* symtab_find(std::string_view name);

// Records a use of the symbol at a ROM address, which is above every
// address recorded before.
void symbol_add_reference(Symbol* symbol, int address);

// Walk in table order, which is the order of first appearance: the
// predefined symbols, then each name as the source first uses or defines
// it.
Symbol* symtab_first();
Symbol* symtab_next(const Symbol* symbol);

// Walk a symbol's references in address order; nullptr past the last.
const int* symbol_first_reference(const Symbol* symbol);
const int* symbol_next_reference(const Symbol* symbol, const int* position);

// Every symbol ordered by name, ignoring case first, then exactly; the
// table itself keeps its order.
std::vector<const Symbol*> symtab_sorted_by_name();

#endif  // SYMTAB_SYMTAB_H_

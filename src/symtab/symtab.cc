#include "symtab/symtab.h"

#include <algorithm>

#include "common/fatal.h"
#include "common/int_array.h"
#include "common/text.h"

#include "common/hash.h"

#define uthash_fatal(msg) out_of_memory()
#include <uthash.h>

namespace {

struct SymbolEntry : Symbol {
  UT_hash_handle hh;
};

// The key points into the entry's own name: entries never move once added.
SymbolEntry* symbols = nullptr;

struct Predefined {
  const char* name;
  int value;
  bool listed;
};

// Of the predefined names only the screen and the keyboard are listed.
constexpr Predefined PREDEFINED[] = {
    {"SP", 0, false},        {"LCL", 1, false},    {"ARG", 2, false},
    {"THIS", 3, false},      {"THAT", 4, false},   {"R0", 0, false},
    {"R1", 1, false},        {"R2", 2, false},     {"R3", 3, false},
    {"R4", 4, false},        {"R5", 5, false},     {"R6", 6, false},
    {"R7", 7, false},        {"R8", 8, false},     {"R9", 9, false},
    {"R10", 10, false},      {"R11", 11, false},   {"R12", 12, false},
    {"R13", 13, false},      {"R14", 14, false},   {"R15", 15, false},
    {"SCREEN", 16384, true}, {"KBD", 24576, true},
};

SymbolEntry* find_entry(std::string_view name) {
  SymbolEntry* entry = nullptr;
  // An empty view may have no storage; the hash must still get a pointer.
  const char* key = name.empty() ? "" : name.data();
  HASH_FIND(hh, symbols, key, name.size(), entry);
  return entry;
}

// Case is ignored first, so 'i' sorts with 'I'; names equal but for case
// then fall back to the exact order, which puts capitals first.
bool name_before(const Symbol* a, const Symbol* b) {
  const int folded = compare_folded(a->name, b->name);
  if (folded != 0) return folded < 0;
  return a->name < b->name;
}

// Appends a new record without looking for one of the same name.
SymbolEntry* add_entry(std::string_view name) {
  SymbolEntry* entry = new SymbolEntry;
  entry->name.assign(name.data(), name.size());
  entry->value = NO_VALUE;
  entry->kind = SYMBOL_UNRESOLVED;
  entry->listed = true;
  entry->references = nullptr;
  entry->first_line = 0;
  entry->definition = SourcePlace{0, 0, 0};
  HASH_ADD_KEYPTR(hh, symbols, entry->name.data(), entry->name.size(), entry);
  return entry;
}

}  // namespace

void symtab_reset() {
  SymbolEntry* entry;
  SymbolEntry* next;
  HASH_ITER(hh, symbols, entry, next) {
    HASH_DEL(symbols, entry);
    int_array_free(entry->references);
    delete entry;
  }
}

void symtab_init() {
  symtab_reset();
  for (const Predefined& p : PREDEFINED) {
    Symbol* symbol = add_entry(p.name);
    symbol->value = p.value;
    symbol->kind = SYMBOL_PREDEFINED;
    symbol->listed = p.listed;
  }
}

Symbol* symtab_intern(std::string_view name) {
  Symbol* symbol = find_entry(name);
  return symbol != nullptr ? symbol : add_entry(name);
}

const Symbol* symtab_find(std::string_view name) {
  return find_entry(name);
}

void symbol_add_reference(Symbol* symbol, int address) {
  if (symbol->references == nullptr) symbol->references = int_array_new();
  int_array_push(symbol->references, address);
}

Symbol* symtab_first() {
  return symbols;
}

Symbol* symtab_next(const Symbol* symbol) {
  return static_cast<SymbolEntry*>(
      static_cast<const SymbolEntry*>(symbol)->hh.next);
}

const int* symbol_first_reference(const Symbol* symbol) {
  if (symbol->references == nullptr) return nullptr;
  return int_array_first(symbol->references);
}

const int* symbol_next_reference(const Symbol* symbol, const int* position) {
  return int_array_next(symbol->references, position);
}

size_t symbol_reference_count(const Symbol* symbol) {
  return symbol->references == nullptr ? 0 : int_array_size(symbol->references);
}

std::vector<const Symbol*> symtab_sorted_by_name() {
  std::vector<const Symbol*> order;
  order.reserve(HASH_COUNT(symbols));
  for (const Symbol* s = symbols; s != nullptr; s = symtab_next(s))
    order.push_back(s);
  std::sort(order.begin(), order.end(), name_before);
  return order;
}

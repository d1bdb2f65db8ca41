#include "symtab/symtab.h"

#include <algorithm>

#include "common/fatal.h"
#include "common/int_array.h"
#include "common/text.h"
#include "machine/machine.h"

#include "common/hash.h"

#define uthash_fatal(msg) out_of_memory()
#include <uthash.h>

namespace {

struct SymbolEntry : Symbol {
  UT_hash_handle hh;
};

// The key points into the entry's own name: entries never move once added.
SymbolEntry* symbols = nullptr;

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
  size_t count;
  const PredefinedSymbol* predefined = predefined_symbols(&count);
  for (size_t i = 0; i < count; ++i) {
    Symbol* symbol = add_entry(predefined[i].name);
    symbol->value = predefined[i].value;
    symbol->kind = SYMBOL_PREDEFINED;
    symbol->listed = predefined[i].listed;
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

std::vector<const Symbol*> symtab_sorted_by_name() {
  std::vector<const Symbol*> order;
  order.reserve(HASH_COUNT(symbols));
  for (const Symbol* s = symbols; s != nullptr; s = symtab_next(s))
    order.push_back(s);
  std::sort(order.begin(), order.end(), name_before);
  return order;
}

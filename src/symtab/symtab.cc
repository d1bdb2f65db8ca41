#include "symtab/symtab.h"

#include <algorithm>
#include <vector>

#include "common/fatal.h"
#include "common/int_array.h"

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
  uint32_t flags;
};

constexpr uint32_t HIDDEN = SYM_PREDEFINED | SYM_UNLISTED;

constexpr Predefined PREDEFINED[] = {
    {"SP", 0, HIDDEN},
    {"LCL", 1, HIDDEN},
    {"ARG", 2, HIDDEN},
    {"THIS", 3, HIDDEN},
    {"THAT", 4, HIDDEN},
    {"R0", 0, HIDDEN},
    {"R1", 1, HIDDEN},
    {"R2", 2, HIDDEN},
    {"R3", 3, HIDDEN},
    {"R4", 4, HIDDEN},
    {"R5", 5, HIDDEN},
    {"R6", 6, HIDDEN},
    {"R7", 7, HIDDEN},
    {"R8", 8, HIDDEN},
    {"R9", 9, HIDDEN},
    {"R10", 10, HIDDEN},
    {"R11", 11, HIDDEN},
    {"R12", 12, HIDDEN},
    {"R13", 13, HIDDEN},
    {"R14", 14, HIDDEN},
    {"R15", 15, HIDDEN},
    {"SCREEN", 16384, SYM_PREDEFINED},
    {"KBD", 24576, SYM_PREDEFINED},
};

SymbolEntry* find_entry(std::string_view name) {
  SymbolEntry* entry = nullptr;
  // An empty view may have no storage; the hash must still get a pointer.
  const char* key = name.empty() ? "" : name.data();
  HASH_FIND(hh, symbols, key, name.size(), entry);
  return entry;
}

unsigned char fold_case(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Byte order with capitals folded, the shorter name first on a common prefix.
int compare_folded(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;  // names share long prefixes; skip them fast
    const int x = fold_case(static_cast<unsigned char>(a[i]));
    const int y = fold_case(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  return (a.size() > b.size()) - (a.size() < b.size());
}

// Case is ignored first, so 'i' sorts with 'I'; names equal but for case
// then fall back to the exact order, which puts capitals first.
int compare_names(const SymbolEntry* a, const SymbolEntry* b) {
  const int folded = compare_folded(a->name, b->name);
  if (folded != 0) return folded;
  return a->name.compare(b->name) < 0 ? -1 : 1;
}

// Appends a new record without looking for one of the same name.
SymbolEntry* add_entry(std::string_view name) {
  SymbolEntry* entry = new SymbolEntry;
  entry->name.assign(name.data(), name.size());
  entry->value = NO_VALUE;
  entry->flags = SYM_UNRESOLVED;
  entry->references = nullptr;
  entry->line = 0;
  entry->defined_line = 0;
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
    symbol->flags = p.flags;
  }
}

Symbol* symtab_intern(std::string_view name) {
  Symbol* symbol = find_entry(name);
  return symbol != nullptr ? symbol : add_entry(name);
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

// The entries are sorted as an array of pointers and relinked in that
// order, as HASH_SRT would link them: a merge sort that walks the links of
// a table larger than the cache waits on memory at every step.
void symtab_sort_by_name() {
  std::vector<SymbolEntry*> order;
  for (SymbolEntry* e = symbols; e != nullptr;
       e = static_cast<SymbolEntry*>(e->hh.next))
    order.push_back(e);
  if (order.empty()) return;
  std::sort(order.begin(), order.end(),
            [](const SymbolEntry* a, const SymbolEntry* b) {
              return compare_names(a, b) < 0;
            });
  for (size_t i = 0; i < order.size(); ++i) {
    order[i]->hh.prev = i > 0 ? order[i - 1] : nullptr;
    order[i]->hh.next = i + 1 < order.size() ? order[i + 1] : nullptr;
  }
  symbols = order.front();
  symbols->hh.tbl->tail = &order.back()->hh;
}

void symbol_normalize_references(Symbol* symbol) {
  IntArray* refs = symbol->references;
  if (refs == nullptr || int_array_size(refs) < 2) return;
  int_array_sort(refs);
  int* addresses = int_array_data(refs);
  size_t kept = 1;
  for (size_t i = 1; i < int_array_size(refs); ++i) {
    if (addresses[i] != addresses[kept - 1]) addresses[kept++] = addresses[i];
  }
  int_array_truncate(refs, kept);
}

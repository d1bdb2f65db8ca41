#include "symtab/symtab.h"

#include <algorithm>

#include <cstdlib>
#include <cstring>

#include "common/arena.h"
#include "common/fatal.h"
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
// The entries, their names and their lists of references, but for lists
// longer than this.
Arena arena;
constexpr uint32_t ARENA_REFERENCES = 1024;

SymbolEntry* find_entry(std::string_view name) {
  SymbolEntry* entry = nullptr;
  // An empty view may have no storage; the hash must still get a pointer.
  const char* key = name.empty() ? "" : name.data();
  HASH_FIND(hh, symbols, key, name.size(), entry);
  return entry;
}

// Appends a new record without looking for one of the same name.
SymbolEntry* add_entry(std::string_view name) {
  char* text = static_cast<char*>(arena_allocate(&arena, name.size()));
  if (!name.empty()) std::memcpy(text, name.data(), name.size());
  SymbolEntry* entry =
      new (arena_allocate(&arena, sizeof(SymbolEntry))) SymbolEntry;
  entry->name = std::string_view(text, name.size());
  entry->value = NO_VALUE;
  entry->kind = SYMBOL_UNRESOLVED;
  entry->listed = true;
  entry->references = References{nullptr, 0, 0};
  entry->first_line = 0;
  entry->definition = SourcePlace{0, 0, 0};
  HASH_ADD_KEYPTR(hh, symbols, text, name.size(), entry);
  return entry;
}

// Twice the room, in the arena: the old room is given back with the rest.
// A long list (the uses of SP, say) is grown in place by the allocator
// instead, which leaves no old room behind.
bool on_heap(const References& references) {
  return references.room > ARENA_REFERENCES;
}

void grow_references(References* references) {
  const uint32_t room = references->room == 0 ? 4 : 2 * references->room;
  if (room <= references->room) out_of_memory();
  int* addresses = nullptr;
  if (room <= ARENA_REFERENCES) {
    addresses = static_cast<int*>(arena_allocate(&arena, room * sizeof(int)));
  } else {
    void* old = on_heap(*references) ? references->addresses : nullptr;
    addresses = static_cast<int*>(std::realloc(old, room * sizeof(int)));
    if (addresses == nullptr) out_of_memory();
  }
  if (references->count != 0 && !on_heap(*references))
    std::memcpy(addresses, references->addresses,
                references->count * sizeof(int));
  references->addresses = addresses;
  references->room = room;
}

}  // namespace

void symtab_reset() {
  SymbolEntry* entry;
  SymbolEntry* next;
  HASH_ITER(hh, symbols, entry, next) {
    HASH_DEL(symbols, entry);
    if (on_heap(entry->references)) std::free(entry->references.addresses);
  }
  arena_release(&arena);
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
  References* references = &symbol->references;
  if (references->count == references->room) grow_references(references);
  references->addresses[references->count++] = address;
}

Symbol* symtab_first() {
  return symbols;
}

Symbol* symtab_next(const Symbol* symbol) {
  return static_cast<SymbolEntry*>(
      static_cast<const SymbolEntry*>(symbol)->hh.next);
}

const int* symbol_first_reference(const Symbol* symbol) {
  return symbol->references.count != 0 ? symbol->references.addresses : nullptr;
}

const int* symbol_next_reference(const Symbol* symbol, const int* position) {
  const References& references = symbol->references;
  return position + 1 < references.addresses + references.count ? position + 1
                                                                : nullptr;
}

namespace {

// A name case folded. Case is ignored first, so 'i' sorts with 'I', by
// plain byte comparisons of the folded names; names equal but for case
// then fall back to the exact order, which puts capitals first.
struct SortKey {
  uint64_t prefix;  // the first eight folded bytes, ordered as a number
  std::string_view folded;
  const Symbol* symbol;
};

uint64_t prefix_of(std::string_view folded) {
  uint64_t prefix = 0;
  for (size_t i = 0; i < 8; ++i)
    prefix = prefix << 8 |
             (i < folded.size() ? static_cast<unsigned char>(folded[i]) : 0);
  return prefix;
}

}  // namespace

std::vector<const Symbol*> symtab_sorted_by_name() {
  size_t bytes = 0;
  for (const Symbol* s = symbols; s != nullptr; s = symtab_next(s))
    bytes += s->name.size();
  std::string folded(bytes, '\0');
  char* place = folded.data();
  for (const Symbol* s = symbols; s != nullptr; s = symtab_next(s))
    for (char c : s->name)
      *place++ = fold_byte(c);
  std::vector<SortKey> keys;
  keys.reserve(HASH_COUNT(symbols));
  size_t at = 0;
  for (const Symbol* s = symbols; s != nullptr; s = symtab_next(s)) {
    const std::string_view name =
        std::string_view(folded).substr(at, s->name.size());
    keys.push_back({prefix_of(name), name, s});
    at += s->name.size();
  }
  std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int order = a.folded.compare(b.folded);
    return order != 0 ? order < 0 : a.symbol->name < b.symbol->name;
  });
  std::vector<const Symbol*> order;
  order.reserve(keys.size());
  for (const SortKey& key : keys)
    order.push_back(key.symbol);
  return order;
}

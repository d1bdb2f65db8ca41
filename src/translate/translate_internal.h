#ifndef TRANSLATE_TRANSLATE_INTERNAL_H_
#define TRANSLATE_TRANSLATE_INTERNAL_H_

// Shared by the files of the translator and by nothing else.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "translate/translate.h"

// Adds one to a counter of run_counters().
void run_count(int64_t* counter);

// The words of the run, appended by the pass on nearly every line.
struct CodeBuffer {
  int* words;
  size_t size;
  size_t room;
};
extern CodeBuffer code_buffer;
void code_buffer_grow();

// For the passes: append a word, or overwrite one that exists.
inline void code_append(int word) {
  if (code_buffer.size == code_buffer.room) code_buffer_grow();
  code_buffer.words[code_buffer.size++] = word;
}
void code_set(size_t address, int word);

// A text of 1 to 16 bytes as its own key, packed into two words as the
// line scanner packs a token: the first byte lowest, zeros after the last.
// A text of a line holds no byte 0, so the zeros that pad a key cannot be
// mistaken for text, and no key is all zeros, which marks a free slot.
struct PackedKey {
  uint64_t low;
  uint64_t high;
};
constexpr size_t PACKED_KEY_BYTES = sizeof(PackedKey);
PackedKey packed_key(std::string_view text);

// What a slot keeps for its key: a name's symbol, or a compute text's word.
union PackedValue {
  Symbol* symbol;
  int word;
};

struct alignas(32) PackedSlot {
  PackedKey key;
  PackedValue value;
};

// The caches in front of the slower lookups of a pass: 2 to the slot_bits
// slots, each cache with its own. A key is found within PACKED_PROBES
// steps of its place, or not at all: a program of more texts than a cache
// holds still assembles, through the slower lookup.
struct PackedTable {
  PackedSlot* slots;
  int slot_bits;
};
constexpr size_t PACKED_PROBES = 8;

// The slot that holds key, or else the free slot where it would go;
// nullptr when neither lies within the probes.
PackedSlot* packed_table_slot(const PackedTable& table, const PackedKey& key);
inline bool packed_slot_free(const PackedSlot* slot) {
  return slot->key.low == 0;
}
// The slot where the probes for key begin.
size_t packed_table_place(const PackedTable& table, const PackedKey& key);
void packed_table_clear(const PackedTable& table);

// The word of a compute text the cache holds, by the text packed as the
// line scanner packs it; -1 when it holds none.
int compute_cached_word(const uint64_t packed[2]);

// The symbols of names of at most NAME_CACHE_BYTES, by the name packed as
// the line scanner packs it, in front of the symbol table: a name is put
// in once it is known to be valid, and found again without a check or a
// hash of its text. nullptr for a name it does not hold.
constexpr size_t NAME_CACHE_BYTES = PACKED_KEY_BYTES;
Symbol* name_cache_find(const uint64_t packed[2]);
void name_cache_put(std::string_view name, Symbol* symbol);
void name_cache_reset();

// The pass's records, while recording: a line without an instruction
// before the word at next_address, an @ word, a compute word (and whether
// it jumps), a label line, a use of a value past 32767, a use with its
// place.
// The first line is line 1, the first word's address 0.
void record_begin();
void record_gap(int64_t line, int next_address);
void record_address_word();
void record_compute_word(bool jumps, int address);
void record_label_line(const Parser* parser);
void record_known_use(int address, const Symbol* symbol);
void record_use_place(const Symbol* symbol, int address,
                      const SourcePlace& place);
// A step of the trace; the steps from first put in line order.
void record_trace(TraceKind kind, int address, int64_t line,
                  const Symbol* symbol);
void record_trace_sort_from(size_t first);

// Each file's part of translate_reset().
void run_counters_reset();
void code_buffer_reset();
void compute_cache_reset();
void resolve_reset();
void pass_record_reset();

#endif  // TRANSLATE_TRANSLATE_INTERNAL_H_

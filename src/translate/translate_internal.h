#ifndef TRANSLATE_TRANSLATE_INTERNAL_H_
#define TRANSLATE_TRANSLATE_INTERNAL_H_

// Shared by the files of the translator and by nothing else.

#include <cstddef>
#include <cstdint>

#include "translate/translate.h"

// Adds one to a counter of run_counters().
void run_count(int64_t* counter);

// For the passes: append a word, or overwrite one that exists.
void code_append(int word);
void code_set(size_t address, int word);

// The pass's records, while recording: a line without an instruction
// before the word at next_address, an @ word, a compute word (and whether
// it jumps), a label line, a use of a value past 32767, a use with its
// place.
// The first line is line 1, the first word's address 0.
void record_begin();
void record_gap(const Parser* parser, int next_address);
void record_address_word();
void record_compute_word(bool jumps, int address);
void record_label_line(const Parser* parser);
void record_known_use(int address, const Symbol* symbol);
void record_use_place(const Symbol* symbol, int address,
                      const SourcePlace& place);

// Each file's part of translate_reset().
void run_counters_reset();
void code_buffer_reset();
void compute_cache_reset();
void resolve_reset();
void pass_record_reset();

#endif  // TRANSLATE_TRANSLATE_INTERNAL_H_

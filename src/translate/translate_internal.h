#ifndef TRANSLATE_TRANSLATE_INTERNAL_H_
#define TRANSLATE_TRANSLATE_INTERNAL_H_

// Shared by the files of the translator and by nothing else.

#include <cstddef>
#include <cstdint>
#include <string_view>

// Adds one to a counter of run_counters() while counting is on.
void run_count(int64_t* counter);

// For the passes: append a word, or overwrite one that exists.
void code_append(int word);
void code_set(size_t address, int word);

// A compute line's word by its cleaned text, once it has been encoded
// without error; -1 for a text not seen yet.
int known_compute_word(std::string_view text);
void remember_compute_word(std::string_view text, int word);

struct Parser;
struct Symbol;

// Whether the pass records for the readers of a finished run, and whether
// it keeps every use in the references.
bool translate_recording();
bool translate_recording_every_use();

// The pass's records, while translate_recording() is on: a line without an
// instruction before the word at next_address, an @ word, a compute word.
void record_gap(const Parser* parser, int next_address);
void record_address_word();
void record_compute_word(const Parser* parser, int address);
void record_label(const Parser* parser, Symbol* symbol);
void record_known_use(int address, const Symbol* symbol);

// Each file's part of translate_reset().
void run_counters_reset();
void code_buffer_reset();
void compute_words_reset();
void resolve_reset();
void pass_record_reset();

#endif  // TRANSLATE_TRANSLATE_INTERNAL_H_

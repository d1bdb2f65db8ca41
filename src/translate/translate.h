#ifndef TRANSLATE_TRANSLATE_H_
#define TRANSLATE_TRANSLATE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reader/reader.h"

enum PassMode {
  PASS_ASSEMBLE = 0,  // builds the code buffer and defines labels
  PASS_LIST = 1,      // writes the listing and records every reference
};

// What the run has seen, for the statistics report. Counters advance only
// while counting is on, which the driver switches off once the object file
// is written, so the listing pass changes none of them.
struct RunCounters {
  bool counting;
  int64_t lines;
  int64_t references;
  int64_t forward_refs;
  int64_t labels;
  int64_t symbols;
  int64_t variables;
  int64_t variable_refs;
};

RunCounters* run_counters();

// Empties the code buffer, the counters and every other piece of the
// module's state; the symbol table is the symtab's own to reset.
void translate_reset();

// Reads the source once; the first error ends the process.
void assemble_pass(const Source& source, PassMode mode);

// Gives each symbol without a value the next RAM address from 16, in table
// order, and patches every recorded forward reference.
void resolve_symbols();

// The field bits in place, or -1 for a mnemonic no row holds.
int dest_bits(std::string_view text);
int comp_bits(std::string_view text);
int jump_bits(std::string_view text);

// Letters, '_', '.', '$', ':' anywhere; digits after the first character.
bool is_valid_symbol_name(std::string_view text);

// The running address of the last pass.
int rom_address();

// The next free data address; after resolution, the data size.
int ram_next();

// The assembled words; a word's index is its ROM address, and their count
// is the code size.
const int* code_words();
size_t code_size();

#endif  // TRANSLATE_TRANSLATE_H_

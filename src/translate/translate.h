#ifndef TRANSLATE_TRANSLATE_H_
#define TRANSLATE_TRANSLATE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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

// What the assemble pass records, only when asked, for what reads a
// finished run (warnings, the map, the compare). Besides this, each symbol
// gets its lines (where it first appears, where a label is defined), and
// with every_use each use of a symbol goes into its references, in address
// order, once.
struct LabelLine {
  int64_t line;
  LabelShape shape;
};
struct Symbol;
// An @ word whose symbol had a value already, past 32767, when the uses
// are not all kept in the references.
struct KnownUse {
  int address;
  const Symbol* symbol;
};
// A line holds one instruction at most, so a word's line less its address
// only changes after a line without one: from address on, it is offset.
struct LineStep {
  int address;
  int64_t offset;
};
struct PassRecord {
  std::vector<LineStep> line_steps;   // ascending by address
  std::vector<int> jump_targets;      // @ words followed by a jump
  std::vector<KnownUse> high_uses;    // known values past 32767
  std::vector<LabelLine> odd_labels;  // label lines not closed as "(NAME)"
  bool last_was_address;              // while the pass runs
};

// Switched on after translate_reset, before the assemble pass.
void translate_record(bool on, bool every_use);
const PassRecord& pass_record();

// The source line of the word at address; 0 when nothing was recorded.
int64_t word_line(size_t address);

// Reads the source once; the first error ends the process.
void assemble_pass(const Source& source, PassMode mode);

// Gives each symbol without a value the next RAM address from 16, in table
// order, and patches every recorded forward reference.
void resolve_symbols();

enum FieldKind { FIELD_DEST = 0, FIELD_COMP = 1, FIELD_JUMP = 2 };

// The field bits in place, or -1 for a mnemonic no row holds.
int dest_bits(std::string_view text);
int comp_bits(std::string_view text);
int jump_bits(std::string_view text);

// The usual spelling of a field's bits, unshifted (for comp, the a bit and
// c1 to c6); nullptr when no mnemonic has them.
const char* field_mnemonic(FieldKind kind, int bits);

// A mnemonic of the kind that text may have meant: the same letters in
// another case, else the first one edit away; empty when none is.
std::string_view closest_field(FieldKind kind, std::string_view text);

// Letters, '_', '.', '$', ':' anywhere; digits after the first character.
bool is_valid_symbol_name(std::string_view text);

// Whether a non-empty @ argument is read as a number: it begins with a
// digit or '-'. Any other is a symbol.
bool is_number_argument(std::string_view argument);

// The running address of the last pass.
int rom_address();

// The next free data address; after resolution, the data size.
int ram_next();

// The assembled words; a word's index is its ROM address, and their count
// is the code size.
const int* code_words();
size_t code_size();

#endif  // TRANSLATE_TRANSLATE_H_

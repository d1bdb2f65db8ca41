#ifndef TRANSLATE_TRANSLATE_H_
#define TRANSLATE_TRANSLATE_H_

// The passes: the assemble pass reads the source once into the code
// buffer and the symbol table, and resolution gives the variables their
// addresses and patches every forward reference. After that the run is
// finished, and whatever reads it (warnings, listing, map, compare, budget,
// an editor) only reads.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "reader/reader.h"
#include "symtab/symtab.h"

// What the passes have seen, for the statistics report.
struct RunCounters {
  int64_t lines;
  int64_t references;
  int64_t forward_refs;
  int64_t labels;
  int64_t symbols;
  int64_t variables;
  int64_t variable_refs;
};

RunCounters* run_counters();

// What the pass records besides the code and the symbols, each only when
// a caller asks, so that a plain run pays for none of it.
struct PassOptions {
  // Errors kept, besides one more that tells the rest went unread; 0
  // keeps every one. The pass reads the whole source either way.
  size_t max_errors;
  // For the readers of a finished run: each word's line, the @ words
  // followed by a jump, the uses of values past 32767, the label lines not
  // closed as "(NAME)", and each symbol's first line and place.
  bool record;
  // Every use of a symbol in its references, not only the forward ones.
  bool every_use;
  // Every use with its place, in source order, for an editor.
  bool use_places;
};

// Empties the code buffer, the errors, the counters and every other piece
// of the module's state; the symbol table is the symtab's own to reset.
void translate_reset();

// Reads the source once. An erroneous line gives one error, its first,
// and still takes its ROM address; the pass goes on at the next line.
void assemble_pass(SourceText text, const PassOptions& options);

// The errors the pass kept, in source order, and how many it found.
const std::vector<Diagnostic>& pass_errors();
size_t pass_error_count();

// Hands the kept errors over to into, which is emptied first: a run of a
// million errors keeps one copy of them.
void pass_take_errors(std::vector<Diagnostic>* into);

// Gives each symbol without a value the next RAM address from 16, in table
// order, and patches every recorded forward reference.
void resolve_symbols();

// As resolve_symbols, for a reader that shows the assembly as it went:
// records in pass_record().trace first what the pass left for resolution
// (each label defined, each word that waits for a name's value), in the
// pass's order, then each step resolution takes. The pass must have run
// with record, whose lines order its steps.
void resolve_symbols_traced();

// An @ word whose symbol had a value already, past 32767, when the uses
// are not all kept in the references.
struct KnownUse {
  int address;
  const Symbol* symbol;
};

struct LabelLine {
  int64_t line;
  LabelShape shape;
};

// A line holds one instruction at most, so a word's line less its address
// only changes after a line without one: from address on, it is offset.
struct LineStep {
  int address;
  int64_t offset;
};

// A use of a symbol by an @ line, with the place of its name.
struct SymbolUse {
  const Symbol* symbol;
  int address;
  SourcePlace place;
};

// What the pass and resolution did that a line's word alone does not
// show, in the order they did it.
enum TraceKind : uint8_t {
  TRACE_LABEL = 0,     // a label took the address of the next word
  TRACE_FORWARD = 1,   // a use of a name with no value yet: its word waits
  TRACE_VARIABLE = 2,  // resolution gave a name the next RAM address
  TRACE_PATCH = 3,     // resolution wrote the value into a word using it
};

// address is the word's ROM address (a use, a patch), a label's value or
// a variable's RAM address; line is the label's or the word's, 0 for a
// variable.
struct TraceEvent {
  TraceKind kind;
  int address;
  int64_t line;
  const Symbol* symbol;
};

struct PassRecord {
  std::vector<LineStep> line_steps;  // ascending by address
  std::vector<int> jump_targets;     // @ words followed by a jump
  std::vector<KnownUse> high_uses;   // known values past 32767
  std::vector<LabelLine> unclosed_or_trailed_labels;  // not "(NAME)" alone
  std::vector<SymbolUse> uses;    // with use_places, in source order
  std::vector<TraceEvent> trace;  // with trace, in the order done
};

const PassRecord& pass_record();

// The source lines of the words, in address order, from the recorded
// steps: a cursor that only moves forward.
struct WordLines {
  size_t step = 0;
};
// The source line of the word at address, not below the last one asked;
// 0 when nothing was recorded.
int64_t word_lines_at(WordLines* cursor, size_t address);

// The source line of the word at address, looked up alone; 0 when nothing
// was recorded.
int64_t word_line(size_t address);

// Letters, '_', '.', '$', ':' anywhere; digits after the first character.
bool is_valid_symbol_name(std::string_view text);

// Whether a non-empty @ argument is read as a number: it begins with a
// digit or '-'. Any other is a symbol.
bool is_number_argument(std::string_view argument);

// The word of the parser's current compute line, found by its cleaned
// text in a cache of the texts already encoded; -1 when a field is
// unknown.
int compute_line_word(const Parser* parser);

// The next free data address; after resolution, the data size.
int ram_next();

// The assembled words; a word's index is its ROM address, and their count
// is the code size.
const int* code_words();
size_t code_size();

#endif  // TRANSLATE_TRANSLATE_H_

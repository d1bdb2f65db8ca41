#ifndef CORE_CORE_H_
#define CORE_CORE_H_

// The analysis of one source, with no process around it: the command
// line, an editor's server, the browser build and the fuzzer call it. It
// opens nothing by name, writes nothing and never ends the process (only
// exhausted memory does). Its results are read through the functions below
// and those of the passes' headers, until the next analysis.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/output_file.h"
#include "diagnostics/diagnostics.h"
#include "output/output.h"
#include "reader/reader.h"
#include "symtab/symtab.h"

struct AnalysisOptions {
  bool warn;          // also look for likely mistakes
  size_t max_errors;  // errors reported: 1 ends at the first, 0 is no limit
  bool every_use;     // every use in the symbols' references (a listing)
  bool record;        // what the readers of a finished run need
  bool use_places;    // every use with its place, in source order
  bool columns;       // each warning's columns, read from its line
  // The pass's steps and resolution's, in pass_record().trace, with the
  // records that give each step its line.
  bool trace;
};

// Clears every module's state: the symbols, the code, the records.
void analysis_reset();

// Analyses the source, whose bytes the caller keeps while the results are
// read: the assemble pass, resolution and, when asked, the warnings.
void analyse(SourceText source, const AnalysisOptions& options);

// As analyse, for a file already open, read whole through the reader and
// held here. A read that fails gives one io record, with the message
// "I/O error on input file: " and the system's reason, and nothing else.
void analyse_file(FILE* file, const AnalysisOptions& options);

// The bytes analysed.
SourceText analysis_source();

// Every diagnostic, errors and warnings, in source order, as the options'
// limit cuts them; records without a place come last.
const std::vector<Diagnostic>& analysis_diagnostics();

// Whether the limit left errors unreported.
bool analysis_truncated();

// Whether an error was reported: then the run has no object file.
bool analysis_failed();

// Appends the record of a failure without a place: the text of a file
// that cannot be used, of a command line that cannot be run, or the end
// of a run that warned under --werror.
void analysis_add_io(std::string text);
void analysis_add_usage(std::string text);
void analysis_add_werror();

// The record's message: the classic text without its "Line N: " and
// "warning: ", its suggestion and its final period. line is the source
// line an error is on, as read (a warning's message needs none); escaped
// shows unprintable bytes in quoted texts as escapes.
std::string diagnostic_message(const Diagnostic& d, std::string_view line,
                               bool escaped);
void append_diagnostic_message(std::string* out, const Diagnostic& d,
                               std::string_view line, bool escaped);
// The classic message with the controls of its quoted texts escaped, so
// that none reaches a terminal; every other byte as it is.
void append_message_for_terminal(std::string* out, const Diagnostic& d,
                                 std::string_view line);

// The record's suggestion as the messages show it ("the label \"LOOP\"",
// "\"M+1\""); empty when there is none.
std::string diagnostic_suggestion(const Diagnostic& d, bool escaped);

// The text that would mend the record's range, when one is known.
bool diagnostic_replacement(const Diagnostic& d, std::string* text);

// A place elsewhere in the source that the record points to.
struct RelatedPlace {
  SourcePlace place;
  std::string message;
};
std::vector<RelatedPlace> diagnostic_related(const Diagnostic& d,
                                             std::string_view line);

// What the record is about, as a message quotes it: the text of an
// error's range in line, blanks left out, or the name of a warning's
// symbol.
std::string diagnostic_subject(const Diagnostic& d, std::string_view line);

// The record as the command line shows it: "Line N: message." in the
// classic form; in the gnu form SOURCE:LINE:COLUMN: and the kind, the
// message with its suggestion, then the line echoed with a caret.
void append_shown_diagnostic(std::string* out, const Diagnostic& d,
                             std::string_view line, bool gnu,
                             std::string_view source_name);

// A record without a place as the command line shows it.
void append_shown_unplaced(std::string* out, const Diagnostic& d, bool gnu);

// The line as read and a caret under the column (none when it is 0),
// behind a gutter with the line's number.
void append_source_echo(std::string* out, int64_t line, std::string_view text,
                        int64_t column);

// The diagnostics as one JSON document: {"source", "diagnostics",
// "truncated"}, each record with its severity, code, message, place,
// replacement and related places, written to out as it is made.
void diagnostics_write_json(OutputFile* out, const char* source_name);

// The same document, whole.
std::string diagnostics_json(const char* source_name);

// --- One run: the composition the command line and the browser share ---

// What a run is asked for, in the command line's terms.
struct RunRequest {
  bool warn;
  size_t max_errors;
  bool listing;
  ListingRadix radix;
  bool map;
  bool check;  // a reference was read, through compare_take
  bool profile;
  long profile_rows;
  bool columns;  // each record's columns: every form but the classic one
  bool quiet;    // no line for a compare that matches
};

// The analysis a run so asked for needs.
AnalysisOptions run_analysis_options(const RunRequest& request);

// The failure of a reference whose line is not 16 binary digits.
std::string run_reference_problem(const char* path, int64_t line);

// The outputs of a run that assembled, in the order they are written.
enum RunOutput {
  RUN_OBJECT = 0,
  RUN_MAP = 1,
  RUN_LISTING = 2,  // its lines, its symbols and its size lines
  RUN_COMPARE = 3,
  RUN_PROFILE = 4,
  RUN_OUTPUT_COUNT = 5,
};

// Where each output goes, nullptr for one not asked for, and a call made
// after each kind's turn, written or not: the command line checks and
// closes its files there, and puts its status lines after the listing.
struct RunTargets {
  OutputFile* out[RUN_OUTPUT_COUNT];
  void (*written)(RunOutput kind);
  const char* source_name;  // as the map names it
  const char* object_name;  // as the compare names them
  const char* reference_name;
};

// Writes the outputs of a run that assembled, in their order; returns
// whether the object code matches the reference (true without one).
bool run_write(const RunRequest& request, const RunTargets& targets);

#endif  // CORE_CORE_H_

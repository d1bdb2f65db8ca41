#ifndef DRIVER_DRIVER_H_
#define DRIVER_DRIVER_H_

// The command line: reads the options, checks the files, runs the core
// over the source, shows its diagnostics, writes the outputs and reports.
// Every failure of a run ends here, with its message and status 255.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/output_file.h"
#include "common/text.h"
#include "output/output.h"
#include "script/script.h"

enum DiagnosticStyle {
  DIAGNOSTICS_CLASSIC = 0,  // "Line N: message"
  DIAGNOSTICS_GNU = 1,      // "FILE:LINE:COLUMN: error: message", echo, caret
  DIAGNOSTICS_JSON = 2,     // one JSON document at the end of the run
};

// What the command line asked for; all off when the arguments are read.
struct RunOptions {
  bool listing;                 // any -l option
  bool to_stdout;               // -l...o: the listing goes to standard output
  ListingRadix radix;           // -l...d or -l...h, the last letter winning
  bool quiet;                   // -q: no status lines
  bool statistics;              // -s: the statistics report at the end
  bool warn;                    // --warn: report likely mistakes
  bool werror;                  // --werror: a run that warned fails
  DiagnosticStyle diagnostics;  // --diagnostics=classic|gnu|json
  const char* check;            // --check=REF.hack: the reference, or nullptr
  const char* map;              // --map=FILE.json: the map file, or nullptr
  bool profile;                 // --profile[=N]: the ROM budget by function
  long profile_rows;            // its top N rows; 0 for all
  size_t max_errors;            // --max-errors=N: 1 by default, 0 no limit
  bool lsp;                     // --lsp: a language server, and nothing else
  bool test;                    // --test: run test scripts, not assemble
  uint64_t max_ticks;           // --max-ticks=N: each script's budget
  const char* results;          // --results=FILE.json, or nullptr
  const char* junit;            // --junit=FILE.xml, or nullptr
  char** scripts;               // with --test, the scripts named
  int script_count;
};

// The files a run writes or compares with besides standard output; each
// is empty when the run has none (listing: unless the listing goes to a
// file).
struct RunPaths {
  std::string object;
  std::string listing;
  std::string map;
  std::string reference;
};

// Runs the whole assembly; returns 0, or 1 when the object file differs
// from the reference, since every failure ends the process with status
// 255 before it could return.
int run_assembler(int argc, char** argv);

// Runs each test script named with --test and reports; returns 0 when all
// passed, 1 when one failed or stopped and none had an error, 255 on an
// error.
int run_test_scripts(const RunOptions& options);

// Refuses, before anything is created, results or JUnit files that would
// be a script or one another.
void refuse_test_files_that_clash(const RunOptions& options);

// Fills options from the arguments after the program name and returns the
// source file name (the first script with --test; nullptr for --lsp,
// which stands alone); a wrong
// command line prints a line that says what is wrong, then the usage text,
// and ends the process with 255.
const char* read_arguments(int argc, char** argv, RunOptions* options);

// Writes the usage text to standard output and ends the process with 255,
// after the line of what was wrong on standard error, when there is one.
[[noreturn]] void usage_error(const std::string& problem);

// The name a path is known by whatever way it is spelt: the real path of
// its folder and its last component, a link followed to its target even
// when the target does not exist yet.
std::string canonical_name(const std::string& path);

// Whether both names exist and are one file (through any link).
bool same_file(const char* a, const char* b);

// Refuses, before anything is created, a run whose outputs would be its
// source or one another, whatever way each is spelt.
void refuse_files_that_clash(const std::string& source, const RunPaths& paths);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, and
// lets a write past the file-size limit fail rather than end the process.
void prepare_process();

// Standard output, for everything the run writes there.
OutputFile* standard_output();

// Chooses how messages look for the rest of the run.
void messages_begin(DiagnosticStyle style, const char* source_name,
                    size_t max_errors);

// Shows the core's diagnostics on standard error in the chosen style, all
// but the JSON form, which is shown by messages_finish.
void messages_show();

// Writes the JSON document of the diagnostics, in that form.
void messages_finish();

// Ends the run with status 255 after the message of a failure without a
// place in the source, formatted as printf does.
[[noreturn]] void run_fail(const char* fmt, ...)
    __attribute__((format(TEXT_PRINTF, 1, 2)));

// Ends the run with status 255 after the diagnostics said why.
[[noreturn]] void run_fail_after_messages();

// Ends the run with the status it has, flushing standard output first; a
// failed write to it ends the run with its message.
void finish_standard_output();

// Starts the clock of the statistics report.
void statistics_start();

// Writes the elapsed time and the run counters' report to out.
void statistics_print(OutputFile* out);

// part of whole in whole percent, rounded half up; 0 when whole is 0.
int64_t percent_of(int64_t part, int64_t whole);

#endif  // DRIVER_DRIVER_H_

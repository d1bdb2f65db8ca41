#ifndef DRIVER_DRIVER_H_
#define DRIVER_DRIVER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/diagnostic.h"
#include "output/output.h"
#include "reader/reader.h"

// What the command line asked for; all off when the arguments are read.
struct RunOptions {
  bool listing;                 // any -l option
  bool to_stdout;               // -l...o: the listing goes to standard output
  ListingRadix radix;           // -l...d or -l...h, the last letter winning
  bool quiet;                   // -q: no status lines
  bool statistics;              // -s: the statistics report at the end
  bool warn;                    // --warn: report likely mistakes
  bool werror;                  // --werror: a run that warned fails
  DiagnosticStyle diagnostics;  // --diagnostics=classic|gnu
  const char* check;            // --check=REF.hack: the reference, or nullptr
  const char* map;              // --map=FILE.json: the map file, or nullptr
  bool profile;                 // --profile[=N]: the ROM budget by function
  long profile_rows;            // its top N rows; 0 for all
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

// The phases of a run, once the command line is read, in their fixed
// order: names checked, reference read, listing and map created, source
// assembled and resolved, warnings, object file and map written, then
// listing, size lines, compare report, ROM budget and statistics. Returns
// the exit status: 0, or 1 when the object file differs from the
// reference.
int run_phases(const RunOptions& options, const Source& source,
               const RunPaths& paths);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed.
void open_missing_standard_streams();

// Writes the usage text to standard output and ends the process with 255.
[[noreturn]] void print_usage();

// Writes the usage text and a line for each long option to standard output
// and ends the process with status 0.
[[noreturn]] void print_help();

// Fills options from the arguments after the program name and returns the
// source file name; a wrong command line prints the usage text.
const char* read_arguments(int argc, char** argv, RunOptions* options);

// The name with the extension of its last component replaced, or ext added
// when the last component has none.
std::string derive_path(std::string_view name, std::string_view ext);

// Whether both names exist and are one file (through any link).
bool same_file(const char* a, const char* b);

// Starts the clock of the statistics report.
void statistics_start();

// Writes the elapsed time and the run counters' report to standard output.
void print_statistics();

// part of whole in whole percent, rounded half up; 0 when whole is 0.
int64_t percent_of(int64_t part, int64_t whole);

#endif  // DRIVER_DRIVER_H_

#ifndef COMPARE_COMPARE_H_
#define COMPARE_COMPARE_H_

// Compares a finished run's words with a reference object file, such as
// the one the course's tools make, and explains each difference in Hack
// assembly and source lines.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/output_file.h"
#include "reader/reader.h"

// Starts reading a reference: lines of 16 binary digits, LF or CR LF, the
// last with or without its line end.
void compare_begin();

// Takes the next bytes of the reference, as they are read; false when a
// line is not 16 binary digits, which *bad_line then names. A line too
// long to be one is refused as soon as it is seen, however long it goes
// on.
bool compare_take(const char* bytes, size_t size, int64_t* bad_line);

// Ends the reference; false as compare_take.
bool compare_end(int64_t* bad_line);

// Compares the code buffer with the reference and writes the report: one
// line when they match (left out when quiet), each difference, with its
// source line from source, when they do not. Returns whether they match.
bool compare_report(OutputFile* out, SourceText source, const char* object_name,
                    const char* reference_name, bool quiet);

// A word that differs from the reference, and the source line it is from.
struct CompareDifference {
  size_t address;
  int64_t line;
};

// The differences the last report explained, by address: the records of
// its "address N, line M:" entries.
const std::vector<CompareDifference>& compare_shown();

// The number of words in the reference read.
size_t compare_reference_size();

#endif  // COMPARE_COMPARE_H_

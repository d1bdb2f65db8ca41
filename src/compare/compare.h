#ifndef COMPARE_COMPARE_H_
#define COMPARE_COMPARE_H_

// Compares a finished run's words with a reference object file, such as
// the one the course's tools make, and explains each difference in Hack
// assembly and source lines.

#include "reader/reader.h"

// Reads the reference whole: lines of 16 binary digits, LF or CR LF, the
// last with or without its line end. A file that cannot be opened or read,
// or a line of anything else, ends the process.
void compare_load(const char* path);

// Compares the code buffer with the reference and writes the report to
// standard output: one line when they match (left out when quiet), each
// difference when they do not. Returns whether they match. The source is
// read again for the lines of the differing words.
bool compare_report(const Source& source, const char* object_name, bool quiet);

#endif  // COMPARE_COMPARE_H_

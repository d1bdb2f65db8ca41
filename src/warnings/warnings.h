#ifndef WARNINGS_WARNINGS_H_
#define WARNINGS_WARNINGS_H_

// Reads a finished run, after resolution, for what is most likely a
// mistake, though it assembles: a misspelt label, a name whose case slipped,
// a program past the ROM, a word that becomes a compute instruction, a
// variable in screen memory, a label that is not what it looks like.

#include <cstddef>

#include "reader/reader.h"

// Prints a warning for each finding to standard error, in source-line
// order, and returns how many. Needs the assemble pass's records
// (translate_record), and reads the source again for the gnu form's echo
// of each line.
size_t report_warnings(const Source& source);

#endif  // WARNINGS_WARNINGS_H_

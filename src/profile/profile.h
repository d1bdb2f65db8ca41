#ifndef PROFILE_PROFILE_H_
#define PROFILE_PROFILE_H_

// The ROM budget of a finished run: the program's words divided into
// functions, for whoever must fit a program into the 32K ROM.

#include "common/output_file.h"

// Writes the budget: a row for each function, largest first (the top rows
// only, when rows is above 0), then the total. Each label begins a region
// that runs to the next label; of labels at one address, the region is the
// one defined last. A region belongs to the function its label names up to
// the first '$' (Main.main$IF_TRUE0 is Main.main's), and the words before
// the first label to "(start)".
void profile_print(OutputFile* out, long rows);

#endif  // PROFILE_PROFILE_H_

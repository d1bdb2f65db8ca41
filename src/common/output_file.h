#ifndef COMMON_OUTPUT_FILE_H_
#define COMMON_OUTPUT_FILE_H_

#include <cstdio>

// Flushes and closes a file that was written to. Returns the system's
// error number for the first failure: earlier_error when a write had
// already failed, else the flush's or the close's; 0 when all went well.
int close_output(FILE* file, int earlier_error);

#endif  // COMMON_OUTPUT_FILE_H_

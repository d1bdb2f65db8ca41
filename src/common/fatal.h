#ifndef COMMON_FATAL_H_
#define COMMON_FATAL_H_

#include <cstdint>

// Writes the formatted message to standard error and ends the process with
// status 255. Every failure of a run goes through here or the helpers below.
[[noreturn]] void fatal(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

// As fatal, prefixed with "Line N: ", the form of every source error.
[[noreturn]] void fatal_at_line(int64_t line, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

// As fatal, followed by the system's text for errno and a line end.
[[noreturn]] void fatal_system(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

// Ends the process with status 255 and no message.
[[noreturn]] void out_of_memory();

// Set by the owner of a buffer of output: called before a failure's
// message and before standard output is flushed, so that what the run
// wrote comes out before the message, in the order it was written.
void fatal_set_flush(void (*flush)());

#ifdef TOLVAR_FUZZ
// Only the fuzzing build: there the end of the process is thrown instead,
// so that one process can try many inputs.
struct FatalExit {};
#endif

#endif  // COMMON_FATAL_H_

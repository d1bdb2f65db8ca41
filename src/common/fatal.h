#ifndef COMMON_FATAL_H_
#define COMMON_FATAL_H_

// The one way below the command line to end the process: memory ran out.
// Every other failure is reported to the caller, which decides; the
// command line then ends the run with its message.

// Ends the process with status 255 and no message, after the hook set by
// fatal_set_cleanup has run.
[[noreturn]] void out_of_memory();

// Called before the process ends on exhausted memory: the command line
// empties an object file it was writing, so that no partial one is left.
void fatal_set_cleanup(void (*cleanup)());

#endif  // COMMON_FATAL_H_

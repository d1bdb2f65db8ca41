#ifndef COMMON_FATAL_H_
#define COMMON_FATAL_H_

// Writes the formatted message to standard error and ends the process with
// status 255. Every failure of a run goes through here or the helpers below.
// In the gnu form of messages it begins with "tolvar: error: ".
[[noreturn]] void fatal(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

// As fatal, followed by the system's text for errno and a line end.
[[noreturn]] void fatal_system(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

// Writes a message that is complete as it stands and ends the process.
[[noreturn]] void fatal_message(const char* text);

// Ends the process with status 255 and no message.
[[noreturn]] void out_of_memory();

// Ends the process with status 255 after the messages that say why.
[[noreturn]] void fail_after_messages();

// Set by the owner of a buffer of output: called before a failure's
// message and before standard output is flushed, so that what the run
// wrote comes out before the message, in the order it was written.
void fatal_set_flush(void (*flush)());

// Passes on what the run wrote so far; called before any message.
void flush_before_message();

#ifdef TOLVAR_FUZZ
// Only the fuzzing build: there the end of the process is thrown instead,
// so that one process can try many inputs.
struct FatalExit {};
#endif

#endif  // COMMON_FATAL_H_

#include "common/fatal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/diagnostic.h"

namespace {

#ifdef TOLVAR_FUZZ
[[noreturn]] void fail() {
  throw FatalExit{};
}
#else
constexpr int FAILURE_STATUS = -1;

[[noreturn]] void fail() {
  std::exit(FAILURE_STATUS);
}
#endif

void (*flush_output)() = nullptr;

// A message about a file or the run has no line to point at.
void put_prefix() {
  if (diagnostics_style() == DIAGNOSTICS_GNU)
    std::fputs("tolvar: error: ", stderr);
}

}  // namespace

void fatal_set_flush(void (*flush)()) {
  flush_output = flush;
}

// Standard error is unbuffered and standard output is not: without this,
// `tolvar p.asm 2>&1 | cat` would show the error before the lines that
// came first.
void flush_before_message() {
  if (flush_output != nullptr) flush_output();
  std::fflush(stdout);
}

void fatal(const char* fmt, ...) {
  flush_before_message();
  put_prefix();
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
  fail();
}

void fatal_system(const char* fmt, ...) {
  // Taken first: formatting the prefix may itself change errno.
  const char* reason = std::strerror(errno);
  flush_before_message();
  put_prefix();
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
  std::fprintf(stderr, "%s\n", reason);
  fail();
}

void fatal_message(const char* text) {
  flush_before_message();
  std::fputs(text, stderr);
  fail();
}

void out_of_memory() {
  flush_before_message();
  fail();
}

void fail_after_messages() {
  flush_before_message();
  fail();
}

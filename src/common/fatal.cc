#include "common/fatal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Standard error is unbuffered and standard output is not: without this,
// `tolvar p.asm 2>&1 | cat` would show the error before the lines that
// came first.
void flush_before_message() {
  if (flush_output != nullptr) flush_output();
  std::fflush(stdout);
}

}  // namespace

void fatal_set_flush(void (*flush)()) {
  flush_output = flush;
}

void fatal(const char* fmt, ...) {
  flush_before_message();
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
  fail();
}

void fatal_at_line(int64_t line, const char* fmt, ...) {
  flush_before_message();
  std::fprintf(stderr, "Line %lld: ", static_cast<long long>(line));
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
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
  std::fprintf(stderr, "%s\n", reason);
  fail();
}

void out_of_memory() {
  flush_before_message();
  fail();
}

#include "common/fatal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

#ifdef TOLVAR_FUZZ
[[noreturn]] void fail() { throw FatalExit{}; }
#else
constexpr int FAILURE_STATUS = -1;

[[noreturn]] void fail() { std::exit(FAILURE_STATUS); }
#endif

}  // namespace

void fatal(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
  fail();
}

void fatal_at_line(int64_t line, const char* fmt, ...) {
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
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
  std::fprintf(stderr, "%s\n", reason);
  fail();
}

void out_of_memory() { fail(); }

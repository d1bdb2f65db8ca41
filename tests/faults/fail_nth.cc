// Preloaded beside libfiu's POSIX wrappers: arms one failure point of the
// C library so that its Nth call fails, and counts the calls it sees.
//
//   FAULT_POINT       the libfiu name, e.g. posix/stdio/rw/fwrite
//   FAULT_NTH         the call that fails, from 1; 0 fails none
//   FAULT_COUNT_FILE  where the number of calls is written at exit
#include <fcntl.h>
#include <fiu-control.h>
#include <fiu.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char* point = nullptr;
long fail_at = 0;
long calls = 0;

int on_call(const char*, int*, void**, unsigned*) {
  calls += 1;
  return calls == fail_at ? 1 : 0;
}

__attribute__((constructor)) void arm() {
  point = std::getenv("FAULT_POINT");
  if (point == nullptr) return;
  const char* nth = std::getenv("FAULT_NTH");
  fail_at = nth != nullptr ? std::atol(nth) : 0;
  fiu_init(0);
  fiu_enable_external(point, 1, nullptr, 0, on_call);
}

// Runs at a normal exit. The point is disarmed first, so that the report's
// own calls are neither failed nor counted.
__attribute__((destructor)) void report() {
  const char* path = std::getenv("FAULT_COUNT_FILE");
  if (point == nullptr || path == nullptr) return;
  fiu_disable(point);
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", calls);
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (write(fd, text, static_cast<size_t>(length)) != length) std::abort();
  close(fd);
}

}  // namespace

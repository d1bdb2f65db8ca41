#include "lsp/lsp.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// The channel of a server run by an editor: standard input and output,
// and standard error for the log.
namespace {

size_t read_standard_input(void*, char* into, size_t room) {
#ifdef _WIN32
  const int got = _read(0, into, static_cast<unsigned>(room));
#else
  ssize_t got;
  do {
    got = read(0, into, room);
  } while (got < 0 && errno == EINTR);
#endif
  return got > 0 ? static_cast<size_t>(got) : 0;
}

bool write_standard_output(void*, const char* data, size_t size) {
  return std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0;
}

#ifndef _WIN32
// A document opened whole crosses a 64 KiB pipe in many turns of the two
// processes; a wider pipe takes it in few. Not a pipe, or no room for it:
// the pipe stays as it is.
void widen_pipe(int descriptor) {
#ifdef F_SETPIPE_SZ
  constexpr int WIDE_PIPE = 1 << 20;
  (void)fcntl(descriptor, F_SETPIPE_SZ, WIDE_PIPE);
#else
  (void)descriptor;
#endif
}
#endif

void log_standard_error(void*, const char* line) {
  std::fprintf(stderr, "%s\n", line);
}

}  // namespace

// The framing counts bytes: on Windows the streams must not turn LF into
// CR LF, nor take CR LF for LF.
int lsp_serve_standard() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#else
  widen_pipe(0);
  widen_pipe(1);
#endif
  return lsp_serve(LspChannel{read_standard_input, write_standard_output,
                              log_standard_error, nullptr});
}

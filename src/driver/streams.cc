#include "driver/driver.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#endif

#ifdef _WIN32

// The C runtime gives a console program its three streams whether or not
// the caller left them open; a closed one only makes writes to it fail.
// There is no file-size signal.
void prepare_process() {}

#else

namespace {

// A descriptor 0, 1 or 2 left closed by the caller would be taken by the
// first file opened, and the listing would receive the status lines or an
// error message. /dev/null fills each gap, lowest first, since open takes
// the lowest free descriptor.
void open_missing_standard_streams() {
  bool all_open = true;
  for (int fd = 0; fd <= 2; ++fd)
    all_open &= fcntl(fd, F_GETFD) != -1;
  if (all_open) return;
  int fd = open("/dev/null", O_RDWR);
  while (fd >= 0 && fd < 2)
    fd = dup(fd);
  if (fd < 0) std::exit(-1);
  if (fd > 2) close(fd);
}

}  // namespace

// Past a file-size limit the system would end the process mid-write and
// leave a cut object file; ignored, the write fails and is reported, and
// the file is emptied.
void prepare_process() {
  open_missing_standard_streams();
  std::signal(SIGXFSZ, SIG_IGN);
}

#endif

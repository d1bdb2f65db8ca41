#include "common/output_file.h"

#include <cerrno>

namespace {

int error_now() {
  return errno != 0 ? errno : EIO;
}

}  // namespace

// Flushed apart from the close: not every C library reports a failed
// final flush through fclose.
int close_output(FILE* file, int earlier_error) {
  int error = earlier_error;
  errno = 0;
  if (error == 0 && (std::fflush(file) != 0 || std::ferror(file)))
    error = error_now();
  errno = 0;
  if (std::fclose(file) != 0 && error == 0) error = error_now();
  return error;
}

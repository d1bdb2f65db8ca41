#include "common/output_file.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr size_t BUFFER_SIZE = 1 << 16;

int error_now() {
  return errno != 0 ? errno : EIO;
}

void write_out(OutputFile* out, const char* data, size_t size) {
  if (out->error != 0 || size == 0) return;
  if (out->memory != nullptr) {
    out->memory->append(data, size);
    return;
  }
  errno = 0;
  if (std::fwrite(data, 1, size, out->file) != size) out->error = error_now();
}

// A buffer to write into, empty, and no error yet.
void begin_writing(OutputFile* out) {
  if (out->bytes == nullptr) out->bytes = new char[BUFFER_SIZE];
  out->used = 0;
  out->error = 0;
}

#ifdef _WIN32

// A stream is not cut back on Windows: whether the caller opened it to
// append, and so where its writes go, is not known to the program.
long long offset_at_open(FILE*) {
  return -1;
}

void cut_file(FILE* file, long long size) {
  (void)_chsize_s(_fileno(file), size);
}

#else

// Only a regular file keeps what is written to it in place; one opened to
// append takes every write at its end.
long long offset_at_open(FILE* stream) {
  const int fd = fileno(stream);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1 && (flags & O_APPEND) != 0) return status.st_size;
  return lseek(fd, 0, SEEK_CUR);
}

void cut_file(FILE* file, long long size) {
  (void)ftruncate(fileno(file), static_cast<off_t>(size));
}

#endif

// A reused record first lets go of what it held.
void let_go_of_destination(OutputFile* out) {
  if (out->owns_file && out->file != nullptr) std::fclose(out->file);
  out->file = nullptr;
  out->owns_file = false;
  out->memory = nullptr;
  out->path.clear();
  out->began_at = -1;
}

}  // namespace

OutputFile::~OutputFile() {
  let_go_of_destination(this);
  delete[] bytes;
}

bool output_open(OutputFile* out, const std::string& path) {
  let_go_of_destination(out);
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  begin_writing(out);
  out->file = file;
  out->owns_file = true;
  out->path = path;
  return true;
}

void output_open_stream(OutputFile* out, FILE* stream) {
  let_go_of_destination(out);
  begin_writing(out);
  out->file = stream;
  out->began_at = offset_at_open(stream);
}

void output_open_memory(OutputFile* out, std::string* text) {
  let_go_of_destination(out);
  begin_writing(out);
  out->memory = text;
}

bool output_is_open(const OutputFile* out) {
  return out->file != nullptr || out->memory != nullptr;
}

bool output_flush(OutputFile* out) {
  write_out(out, out->bytes, out->used);
  out->used = 0;
  return out->error == 0;
}

void output_put(OutputFile* out, const char* data, size_t size) {
  if (size > BUFFER_SIZE - out->used) {
    output_flush(out);
    if (size > BUFFER_SIZE) {
      write_out(out, data, size);
      return;
    }
  }
  std::memcpy(out->bytes + out->used, data, size);
  out->used += size;
}

bool output_flush_stream(OutputFile* out) {
  output_flush(out);
  if (out->file == nullptr || out->error != 0) return out->error == 0;
  errno = 0;
  if (std::fflush(out->file) != 0) out->error = error_now();
  return out->error == 0;
}

void output_put(OutputFile* out, std::string_view text) {
  output_put(out, text.data(), text.size());
}

void output_put_char(OutputFile* out, char c) {
  if (out->used == BUFFER_SIZE) output_flush(out);
  out->bytes[out->used++] = c;
}

char* output_reserve(OutputFile* out, size_t size) {
  if (size > BUFFER_SIZE - out->used) output_flush(out);
  return out->bytes + out->used;
}

void output_commit(OutputFile* out, const char* end) {
  out->used = static_cast<size_t>(end - out->bytes);
}

// Flushed apart from the close: not every C library reports a failed
// final flush through fclose.
int output_close(OutputFile* out) {
  output_flush(out);
  int error = out->error;
  if (out->file != nullptr) {
    errno = 0;
    if (std::fflush(out->file) != 0 || std::ferror(out->file)) {
      if (error == 0) error = error_now();
    }
    if (out->owns_file) {
      errno = 0;
      if (std::fclose(out->file) != 0 && error == 0) error = error_now();
      out->file = nullptr;
      out->owns_file = false;
    }
  }
  out->error = error;
  out->file = nullptr;
  out->memory = nullptr;
  return error;
}

void output_empty_file(const std::string& path) {
  FILE* emptied = std::fopen(path.c_str(), "w");
  if (emptied != nullptr) std::fclose(emptied);
}

void output_cut_back(OutputFile* out) {
  if (out->file == nullptr) return;
  const long long size = out->owns_file ? 0 : out->began_at;
  if (size >= 0) cut_file(out->file, size);
}

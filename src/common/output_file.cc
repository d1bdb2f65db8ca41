/*
 * Gathers small writes in a 64 KiB block and passes it to a FILE or a string through write_out,
 * which records the first error and drops what comes after. Opening releases the record's former
 * target and resets the state; puts, or a reserve and its commit, fill the block, and a flush or
 * close empties it. The block is allocated at the first opening, so nothing may be put before
 * that.
 */
#include "common/output_file.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t BUFFER_SIZE = 1 << 16;

int error_now() {
  // A stdio call can fail without setting errno; EIO stands in, since 0 would read as success.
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

void start(OutputFile* out) {
  if (out->bytes == nullptr) out->bytes = new char[BUFFER_SIZE];
  out->used = 0;
  out->error = 0;
}

// A reused record first lets go of what it held.
void release(OutputFile* out) {
  if (out->owns_file && out->file != nullptr) std::fclose(out->file);
  out->file = nullptr;
  out->owns_file = false;
  out->memory = nullptr;
  out->path.clear();
}

}  // namespace

OutputFile::~OutputFile() {
  // Bytes still gathered are dropped here; only a flush or output_close before this passes them
  // on.
  release(this);
  delete[] bytes;
}

bool output_open(OutputFile* out, const std::string& path) {
  release(out);
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  start(out);
  out->file = file;
  out->owns_file = true;
  out->path = path;
  return true;
}

void output_open_stream(OutputFile* out, FILE* stream) {
  release(out);
  start(out);
  out->file = stream;
}

void output_open_memory(OutputFile* out, std::string* text) {
  release(out);
  start(out);
  out->memory = text;
}

bool output_is_open(const OutputFile* out) {
  return out->file != nullptr || out->memory != nullptr;
}

bool output_flush(OutputFile* out) {
  write_out(out, out->bytes, out->used);
  // Emptied even after a failure, so later puts still find room in the block.
  out->used = 0;
  return out->error == 0;
}

void output_put(OutputFile* out, const char* data, size_t size) {
  // With 65000 bytes gathered, 536 more still fit, while 537 flush first; subtracting avoids the
  // overflow that adding size could cause.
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
  // The returned place holds only until the next put or flush, so commit before either.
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
      // Cleared even when fclose fails, as release must not close the stream again.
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

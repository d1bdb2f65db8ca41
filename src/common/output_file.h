#ifndef COMMON_OUTPUT_FILE_H_
#define COMMON_OUTPUT_FILE_H_

// The one owner of a buffered output: a file of its own, a stream it does
// not own (standard output), or text in memory. Writes are gathered and
// passed on in large blocks; the first failure is kept, and nothing is
// written after it, so a file never gets a hole where failed bytes were.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

struct OutputFile {
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  FILE* file = nullptr;
  bool owns_file = false;
  std::string* memory = nullptr;
  std::string path;  // empty unless the file is the output's own
  char* bytes = nullptr;
  size_t used = 0;
  int error = 0;  // the system's error number for the first failure
};

// Room for any one formatted piece put with output_reserve.
constexpr size_t OUTPUT_PIECE = 4096;

// Creates or empties the file at path, in text mode; false, with errno
// set, when it cannot be opened.
bool output_open(OutputFile* out, const std::string& path);

// Writes to stream, which stays open when the output is closed.
void output_open_stream(OutputFile* out, FILE* stream);

// Appends everything written to text.
void output_open_memory(OutputFile* out, std::string* text);

void output_put(OutputFile* out, const char* data, size_t size);
void output_put(OutputFile* out, std::string_view text);
void output_put_char(OutputFile* out, char c);

// Room for size bytes (at most OUTPUT_PIECE) at the returned place;
// output_commit then takes the bytes up to end.
char* output_reserve(OutputFile* out, size_t size);
void output_commit(OutputFile* out, const char* end);

// Passes on what is gathered; false once any write has failed.
bool output_flush(OutputFile* out);

// As output_flush, and a stream's own buffer passed on as well, so that
// what is then written to another stream comes after it.
bool output_flush_stream(OutputFile* out);

// Flushes and closes (a stream not owned is only flushed). Returns the
// system's error number for the first failure, 0 when all went well.
int output_close(OutputFile* out);

// Whether the output is open.
bool output_is_open(const OutputFile* out);

// Empties the file at path: what reached it before a failure could pass
// for a complete file.
void output_empty_file(const std::string& path);

#endif  // COMMON_OUTPUT_FILE_H_

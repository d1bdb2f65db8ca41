#include "output/output.h"

#include <cerrno>
#include <cstring>

#include "common/fatal.h"
#include "common/output_file.h"
#include "symtab/symtab.h"

namespace {

constexpr size_t LINE_LENGTH = 17;  // 16 digits and the line end
constexpr size_t LINES_PER_CHUNK = 4096;

// The eight digits of each byte, so that a word takes two copies.
struct ByteDigits {
  char digits[256][8];
};

constexpr ByteDigits make_byte_digits() {
  ByteDigits table{};
  for (int byte = 0; byte < 256; ++byte)
    for (int bit = 0; bit < 8; ++bit)
      table.digits[byte][bit] = (byte >> (7 - bit)) & 1 ? '1' : '0';
  return table;
}

constexpr ByteDigits BYTE_DIGITS = make_byte_digits();

// Only the low 16 bits of a word are an instruction.
void format_word(int word, char* out) {
  if (word == NO_VALUE) {
    std::memset(out, '-', 16);
  } else {
    std::memcpy(out, BYTE_DIGITS.digits[(word >> 8) & 0xFF], 8);
    std::memcpy(out + 8, BYTE_DIGITS.digits[word & 0xFF], 8);
  }
  out[16] = '\n';
}

// What reached the file before the failure is a run of lines that could
// pass for a complete object file, so the file is emptied. file is nullptr
// once it is closed.
[[noreturn]] void write_failed(const char* path, FILE* file) {
  const int reason = errno;
  if (file != nullptr) std::fclose(file);
  FILE* emptied = std::fopen(path, "w");
  if (emptied != nullptr) std::fclose(emptied);
  errno = reason;
  fatal_system("Could not write output file \"%s\": ", path);
}

void write_chunk(FILE* file, const char* chunk, size_t size, const char* path) {
  if (std::fwrite(chunk, 1, size, file) != size) write_failed(path, file);
}

}  // namespace

void write_object_file(const char* path, const int* words, size_t count) {
  FILE* file = std::fopen(path, "w");
  if (file == nullptr)
    fatal_system("Could not open output file \"%s\": ", path);
  static char chunk[LINE_LENGTH * LINES_PER_CHUNK];
  size_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    format_word(words[i], chunk + used);
    used += LINE_LENGTH;
    if (used == sizeof chunk) {
      write_chunk(file, chunk, used, path);
      used = 0;
    }
  }
  write_chunk(file, chunk, used, path);
  const int error = close_output(file, 0);
  if (error == 0) return;
  errno = error;
  write_failed(path, nullptr);
}

#include "output/output.h"

#include <cerrno>
#include <string>

#include "common/fatal.h"
#include "common/output_file.h"
#include "output/text_buffer.h"
#include "symtab/symtab.h"

namespace {

// The listing's stream: its own file, or standard output.
FILE* listing_stream = nullptr;
std::string listing_path;
ListingRadix listing_radix = RADIX_DEFAULT;

constexpr int REFERENCES_PER_LINE = 12;

char* put_address(char* out, int address) {
  if (address == NO_VALUE) return put_spaces(out, 5);
  if (listing_radix == RADIX_HEX)
    return put_hex(put_spaces(out, 1), address, 4);
  return put_decimal(out, address, 5);
}

// By default a compute instruction shows as hex, an @ value as decimal.
char* put_value(char* out, int value, bool is_instruction) {
  if (value == NO_VALUE) return put_spaces(out, 6);
  const bool hex = listing_radix == RADIX_HEX ||
                   (listing_radix == RADIX_DEFAULT && is_instruction);
  if (hex) return put_hex(put_spaces(out, 2), value, 4);
  return put_decimal(put_spaces(out, 1), value, 5);
}

char* put_symbol_value(char* out, int value) {
  if (value == NO_VALUE) {
    const char unknown[] = " ???  ";
    for (const char* c = unknown; *c != '\0'; ++c)
      *out++ = *c;
    return out;
  }
  if (listing_radix == RADIX_HEX) return put_spaces(put_hex(out, value, 4), 2);
  return put_spaces(put_decimal(out, value, 5), 1);
}

char* put_reference(char* out, int address) {
  out = put_spaces(out, 1);
  if (listing_radix == RADIX_HEX) return put_hex(out, address, 4);
  return put_decimal(out, address, 4);
}

// Twelve addresses to a line, each line indented by twelve spaces.
void list_references(Symbol* symbol) {
  symbol_normalize_references(symbol);
  char line[REFERENCES_PER_LINE * COLUMN_ROOM + 16];
  char* out = line;
  int on_line = 0;
  for (const int* ref = symbol_first_reference(symbol); ref != nullptr;
       ref = symbol_next_reference(symbol, ref)) {
    if (on_line == REFERENCES_PER_LINE) {
      *out++ = '\n';
      text_buffer_put(line, out);
      out = line;
      on_line = 0;
    }
    if (on_line == 0) out = put_spaces(out, 12);
    out = put_reference(out, *ref);
    on_line += 1;
  }
  if (on_line == 0) return;
  *out++ = '\n';
  text_buffer_put(line, out);
}

void list_symbol(Symbol* symbol) {
  if (symbol->flags & SYM_UNLISTED) return;
  char* out =
      put_symbol_value(text_buffer_reserve(COLUMN_ROOM + 4), symbol->value);
  *out++ = (symbol->flags & SYM_CODE) ? 'C' : 'D';
  text_buffer_commit(put_spaces(out, 2));
  const std::string& name = symbol->name;
  text_buffer_put(name.data(), name.data() + name.size());
  text_buffer_put_char('\n');
  list_references(symbol);
}

void list_symbols(bool code) {
  for (Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (((s->flags & SYM_CODE) != 0) == code) list_symbol(s);
  }
}

}  // namespace

void listing_open(const char* path, ListingRadix radix) {
  if (listing_stream != nullptr && listing_stream != stdout)
    std::fclose(listing_stream);
  listing_radix = radix;
  listing_path = path != nullptr ? path : "";
  listing_stream = stdout;
  if (path != nullptr) listing_stream = std::fopen(path, "w");
  if (listing_stream == nullptr)
    fatal_system("Could not open listing file \"%s\": ", path);
  text_buffer_begin(listing_stream);
  fatal_set_flush(text_buffer_flush);
}

void list_line(std::string_view text, int address, int value,
               bool is_instruction) {
  if (text.empty()) {
    text_buffer_put_char('\n');
    return;
  }
  char* out = text_buffer_reserve(2 * COLUMN_ROOM + 2);
  out = put_value(put_address(out, address), value, is_instruction);
  text_buffer_commit(put_spaces(out, 2));
  text_buffer_put(text.data(), text.data() + text.size());
  text_buffer_put_char('\n');
}

void write_symbol_listing() {
  symtab_sort_by_name();
  text_buffer_put_string("\nData Symbols\n\n");
  list_symbols(false);
  text_buffer_put_string("\nCode Symbols\n\n");
  list_symbols(true);
}

void listing_write_sizes(int code, int data) {
  text_buffer_put_char('\n');
  const std::string sizes = size_lines(code, data);
  text_buffer_put(sizes.data(), sizes.data() + sizes.size());
}

void listing_close() {
  text_buffer_flush();
  fatal_set_flush(nullptr);
  if (listing_stream == stdout || listing_stream == nullptr) return;
  FILE* file = listing_stream;
  listing_stream = nullptr;
  const int earlier = text_buffer_failed() ? text_buffer_error() : 0;
  const int error = close_output(file, earlier);
  if (error == 0) return;
  errno = error;
  fatal_system("Could not write listing file \"%s\": ", listing_path.c_str());
}

void finish_standard_output() {
  const bool listed_here = listing_stream == stdout;
  int error = listed_here && text_buffer_failed() ? text_buffer_error() : 0;
  if (std::fflush(stdout) != 0) error = errno;
  if (error == 0 && !std::ferror(stdout)) return;
  errno = error != 0 ? error : EIO;
  fatal_system("Could not write standard output: ");
}

std::string size_lines(int code, int data) {
  char text[96];
  std::snprintf(text, sizeof text,
                "Code size =%6d (0x%04X)\nData size =%6d (0x%04X)\n", code,
                code, data, data);
  return text;
}

#include "output/output.h"

#include <cstring>

#include "symtab/symtab.h"

namespace {

FILE* listing_stream = nullptr;
ListingRadix listing_radix = RADIX_DEFAULT;

// Lines are put together here and reach the stream in large writes, so a
// listing line costs no stream call of its own.
char pending[1 << 16];
size_t pending_used = 0;

constexpr int REFERENCES_PER_LINE = 12;

// Longest formatted column: a separator and ten digits of an int.
constexpr size_t COLUMN_ROOM = 16;

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

int decimal_digits(unsigned value) {
  int digits = 1;
  for (unsigned limit = 10; digits < 10 && value >= limit; limit *= 10)
    ++digits;
  return digits;
}

// Right-aligned in width columns, as "%*d" writes a value of 0 or more.
// Every listing line shows a number or two, so the digits go straight to
// their place, two at a time.
char* put_decimal(char* out, int value, int width) {
  unsigned rest = static_cast<unsigned>(value);
  const int digits = decimal_digits(rest);
  for (int i = digits; i < width; ++i) *out++ = ' ';
  char* const end = out + digits;
  char* first = end;
  for (; rest >= 100; rest /= 100) {
    first -= 2;
    std::memcpy(first, DIGIT_PAIRS + 2 * (rest % 100), 2);
  }
  if (rest >= 10)
    std::memcpy(first - 2, DIGIT_PAIRS + 2 * rest, 2);
  else
    first[-1] = static_cast<char>('0' + rest);
  return end;
}

// Upper-case hex with at least min_digits digits, as "%0*X" writes.
char* put_hex(char* out, int value, int min_digits) {
  char digits[12];
  int n = 0;
  unsigned rest = static_cast<unsigned>(value);
  do {
    digits[n++] = "0123456789ABCDEF"[rest & 0xF];
    rest >>= 4;
  } while (rest != 0);
  for (int i = n; i < min_digits; ++i) *out++ = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

char* put_spaces(char* out, int count) {
  for (int i = 0; i < count; ++i) *out++ = ' ';
  return out;
}

char* put_address(char* out, int address) {
  if (address == NO_VALUE) return put_spaces(out, 5);
  if (listing_radix == RADIX_HEX) return put_hex(put_spaces(out, 1), address, 4);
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

// Write errors show in the stream's error state, which its owner checks.
void flush_pending() {
  if (pending_used == 0) return;
  std::fwrite(pending, 1, pending_used, listing_stream);
  pending_used = 0;
}

// Room for size bytes at the returned place; commit() then takes them.
char* reserve(size_t size) {
  if (size > sizeof pending - pending_used) flush_pending();
  return pending + pending_used;
}

void commit(const char* end) { pending_used = end - pending; }

void put_text(const char* start, const char* end) {
  const size_t size = static_cast<size_t>(end - start);
  if (size > sizeof pending - pending_used) {
    flush_pending();
    if (size > sizeof pending) {
      std::fwrite(start, 1, size, listing_stream);
      return;
    }
  }
  std::memcpy(pending + pending_used, start, size);
  pending_used += size;
}

void put_char(char c) { *reserve(1) = c; ++pending_used; }

void put_string(const char* text) { put_text(text, text + std::strlen(text)); }

char* put_symbol_value(char* out, int value) {
  if (value == NO_VALUE) {
    const char unknown[] = " ???  ";
    for (const char* c = unknown; *c != '\0'; ++c) *out++ = *c;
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
      put_text(line, out);
      out = line;
      on_line = 0;
    }
    if (on_line == 0) out = put_spaces(out, 12);
    out = put_reference(out, *ref);
    on_line += 1;
  }
  if (on_line == 0) return;
  *out++ = '\n';
  put_text(line, out);
}

void list_symbol(Symbol* symbol) {
  if (symbol->flags & SYM_UNLISTED) return;
  char* out = put_symbol_value(reserve(COLUMN_ROOM + 4), symbol->value);
  *out++ = (symbol->flags & SYM_CODE) ? 'C' : 'D';
  commit(put_spaces(out, 2));
  put_text(symbol->name.data(), symbol->name.data() + symbol->name.size());
  put_char('\n');
  list_references(symbol);
}

void list_symbols(bool code) {
  for (Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (((s->flags & SYM_CODE) != 0) == code) list_symbol(s);
  }
}

}  // namespace

void listing_begin(FILE* stream, ListingRadix radix) {
  listing_end();
  listing_stream = stream;
  listing_radix = radix;
}

void list_line(std::string_view text, int address, int value,
               bool is_instruction) {
  if (text.empty()) {
    put_char('\n');
    return;
  }
  char* out = reserve(2 * COLUMN_ROOM + 2);
  out = put_value(put_address(out, address), value, is_instruction);
  commit(put_spaces(out, 2));
  put_text(text.data(), text.data() + text.size());
  put_char('\n');
}

void write_symbol_listing() {
  symtab_sort_by_name();
  put_string("\nData Symbols\n\n");
  list_symbols(false);
  put_string("\nCode Symbols\n\n");
  list_symbols(true);
}

void listing_end() { flush_pending(); }

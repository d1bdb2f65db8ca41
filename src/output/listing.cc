#include "output/output.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "output/numbers.h"
#include "symtab/symtab.h"
#include "translate/translate.h"

namespace {

constexpr int REFERENCES_PER_LINE = 12;

char* put_address(char* out, ListingRadix radix, int address) {
  if (address == NO_VALUE) return put_spaces(out, 5);
  if (radix == RADIX_HEX) return put_hex(put_spaces(out, 1), address, 4);
  return put_number_aligned(out, address, 5);
}

// By default a compute instruction shows as hex, an @ value as decimal.
char* put_value(char* out, ListingRadix radix, int value, bool is_instruction) {
  if (value == NO_VALUE) return put_spaces(out, 6);
  const bool hex =
      radix == RADIX_HEX || (radix == RADIX_DEFAULT && is_instruction);
  if (hex) return put_hex(put_spaces(out, 2), value, 4);
  return put_number_aligned(put_spaces(out, 1), value, 5);
}

char* put_symbol_value(char* out, ListingRadix radix, int value) {
  if (radix == RADIX_HEX) return put_spaces(put_hex(out, value, 4), 2);
  return put_spaces(put_number_aligned(out, value, 5), 1);
}

char* put_reference(char* out, ListingRadix radix, int address) {
  out = put_spaces(out, 1);
  if (radix == RADIX_HEX) return put_hex(out, address, 4);
  return put_number_aligned(out, address, 4);
}

// Twelve addresses to a line, each line indented by twelve spaces.
void list_references(OutputFile* out, ListingRadix radix, const Symbol* s) {
  int on_line = 0;
  for (const int* ref = symbol_first_reference(s); ref != nullptr;
       ref = symbol_next_reference(s, ref)) {
    char* place = output_reserve(out, COLUMN_ROOM + 16);
    if (on_line == REFERENCES_PER_LINE) {
      *place++ = '\n';
      on_line = 0;
    }
    if (on_line == 0) place = put_spaces(place, 12);
    output_commit(out, put_reference(place, radix, *ref));
    on_line += 1;
  }
  if (on_line > 0) output_put_char(out, '\n');
}

void list_symbol(OutputFile* out, ListingRadix radix, const Symbol* symbol) {
  char* place = put_symbol_value(output_reserve(out, COLUMN_ROOM + 4), radix,
                                 symbol->value);
  *place++ = symbol->kind == SYMBOL_LABEL ? 'C' : 'D';
  output_commit(out, put_spaces(place, 2));
  output_put(out, symbol->name);
  output_put_char(out, '\n');
  list_references(out, radix, symbol);
}

void list_symbols(OutputFile* out, ListingRadix radix,
                  const std::vector<const Symbol*>& sorted, bool labels) {
  for (const Symbol* s : sorted)
    if (s->listed && (s->kind == SYMBOL_LABEL) == labels)
      list_symbol(out, radix, s);
}

// The columns, the text and the line end of one listing line. A text of
// up to 16 bytes that can be read on past its end is copied as two words.
inline void put_line(OutputFile* out, ListingRadix radix, std::string_view text,
                     int address, int value, bool is_instruction,
                     bool readable) {
  if (text.empty()) {
    output_put_char(out, '\n');
    return;
  }
  constexpr size_t COLUMNS = 2 * COLUMN_ROOM + 2;
  const bool whole = text.size() + 1 <= OUTPUT_PIECE - COLUMNS - 16;
  char* place =
      output_reserve(out, whole ? COLUMNS + text.size() + 16 : COLUMNS);
  place = put_address(place, radix, address);
  place = put_value(place, radix, value, is_instruction);
  place = put_spaces(place, 2);
  if (!whole) {
    output_commit(out, place);
    output_put(out, text.data(), text.size());
    output_put_char(out, '\n');
    return;
  }
  if (readable && text.size() <= 16) {
    std::memcpy(place, text.data(), 8);
    std::memcpy(place + 8, text.data() + 8, 8);
  } else {
    std::memcpy(place, text.data(), text.size());
  }
  place[text.size()] = '\n';
  output_commit(out, place + text.size() + 1);
}

}  // namespace

// A line of ordinary length is put together in place, columns, text and
// line end at once.
void listing_put_line(OutputFile* out, ListingRadix radix,
                      std::string_view text, int address, int value,
                      bool is_instruction) {
  put_line(out, radix, text, address, value, is_instruction, false);
}

// A label line shows the address of the instruction that follows it. The
// words are the finished run's; the lines are read again only to be shown.
void listing_write_lines(OutputFile* out, SourceText source,
                         ListingRadix radix) {
  const char* const end = source.data + source.size;
  LineSkimmer skimmer{source.data, end};
  SkimmedLine line;
  const int* words = code_words();
  int address = 0;
  while (skimmer_read(&skimmer, &line)) {
    const std::string_view text = line.text;
    // A short text is copied a word at a time where the source goes on.
    const bool readable = end - text.data() >= 16;
    switch (line.kind) {
    case LINE_NONE:
      put_line(out, radix, text, NO_VALUE, NO_VALUE, false, readable);
      break;
    case LINE_LABEL:
      put_line(out, radix, text, address, NO_VALUE, false, readable);
      break;
    case LINE_A:
      put_line(out, radix, text, address, words[address], false, readable);
      address += 1;
      break;
    case LINE_C:
      put_line(out, radix, text, address, words[address], true, readable);
      address += 1;
      break;
    }
  }
}

void listing_write_symbols(OutputFile* out, ListingRadix radix) {
  const std::vector<const Symbol*> sorted = symtab_sorted_by_name();
  output_put(out, "\nData Symbols\n\n");
  list_symbols(out, radix, sorted, false);
  output_put(out, "\nCode Symbols\n\n");
  list_symbols(out, radix, sorted, true);
}

void listing_write_sizes(OutputFile* out, int code, int data) {
  output_put_char(out, '\n');
  output_put(out, size_lines(code, data));
}

std::string size_lines(int code, int data) {
  char text[96];
  std::snprintf(text, sizeof text,
                "Code size =%6d (0x%04X)\nData size =%6d (0x%04X)\n", code,
                code, data, data);
  return text;
}

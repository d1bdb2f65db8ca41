/*
 * Writes the map of a translated program as one JSON object: the source name, the code and data
 * sizes, the source line of each instruction word, and the symbols the source uses with their
 * references. map_write fixes the order of the keys and the helpers append their pieces to the
 * output in turn, so each must leave the text ready for the next. Code and symbols are read from
 * state the translation left behind, so it has to run first.
 */
#include "map/map.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/json_allocator.h"
#include "common/numbers.h"
#include "common/text.h"
#include "symtab/symtab.h"
#include "translate/translate.h"

namespace {

// The document is written straight into the output's buffer: its shape is
// fixed, and only the names need RapidJSON's escaping.
using NameBuffer =
    rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonAllocator>;
using NameWriter = rapidjson::Writer<NameBuffer, rapidjson::UTF8<>,
                                     rapidjson::UTF8<>, JsonAllocator>;

void put(OutputFile* out, std::string_view text) {
  output_put(out, text.data(), text.size());
}

// The digits are written directly into the reserved space; committing the end that put_number
// returns adds only those bytes.
void put_json_number(OutputFile* out, int64_t value) {
  char* place = output_reserve(out, NUMBER_ROOM);
  output_commit(out, put_number(place, value));
}

// Names are bytes; JSON text is UTF-8, its strings escaped.
void put_text(OutputFile* out, std::string_view text) {
  // The writer adds the quotes itself, so callers put none around a name. The bytes are made valid
  // UTF-8 before it sees them.
  NameBuffer buffer;
  NameWriter writer(buffer);
  const std::string valid = valid_utf8(text);
  writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
  output_put(out, buffer.GetString(), buffer.GetSize());
}

// {"address":A,"line":L}, of which a map holds one per word and one per
// use, each after a comma but the first.
void put_place(OutputFile* out, bool first, int64_t address, int64_t line) {
  constexpr char ADDRESS[] = ",{\"address\":";
  constexpr char LINE[] = ",\"line\":";
  char* place = output_reserve(out, 2 * NUMBER_ROOM + 32);
  const char* from = first ? ADDRESS + 1 : ADDRESS;
  place = std::copy(from, ADDRESS + sizeof ADDRESS - 1, place);
  place = put_number(place, address);
  place = std::copy(LINE, LINE + sizeof LINE - 1, place);
  place = put_number(place, line);
  *place++ = '}';
  output_commit(out, place);
}

void write_instructions(OutputFile* out) {
  put(out, ",\"instructions\":[");
  WordLines lines;
  for (size_t address = 0; address < code_size(); ++address)
    put_place(out, address == 0, static_cast<int64_t>(address),
              word_lines_at(&lines, address));
  put(out, "]");
}

const char* kind_name(const Symbol* s) {
  switch (s->kind) {
  case SYMBOL_LABEL:
    return "label";
  case SYMBOL_PREDEFINED:
    return "predefined";
  // Any kind without a case of its own is reported as a variable, so a new kind needs one here.
  default:
    return "variable";
  }
}

void write_symbol(OutputFile* out, const Symbol* s, bool first) {
  put(out, first ? "{\"name\":" : ",{\"name\":");
  put_text(out, s->name);
  put(out, ",\"kind\":\"");
  put(out, kind_name(s));
  put(out, "\",\"value\":");
  put_json_number(out, s->value);
  // A predefined symbol has no line of definition in the source, so its object goes without the
  // key.
  if (s->kind != SYMBOL_PREDEFINED) {
    put(out, ",\"line\":");
    put_json_number(out, s->definition.line);
  }
  put(out, ",\"references\":[");
  WordLines lines;
  bool first_use = true;
  for (const int* r = symbol_first_reference(s); r != nullptr;
       r = symbol_next_reference(s, r)) {
    put_place(out, first_use, *r,
              word_lines_at(&lines, static_cast<size_t>(*r)));
    first_use = false;
  }
  put(out, "]}");
}

// In the order of first appearance in the source; a predefined symbol
// appears only once used.
std::vector<const Symbol*> symbols_in_source_order() {
  std::vector<const Symbol*> symbols;
  // A first_line of 0 marks a symbol the source never used.
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s))
    if (s->first_line != 0) symbols.push_back(s);
  // Stable, so symbols that first appear on the same line stay in symbol table order and the same
  // input gives the same map.
  std::stable_sort(symbols.begin(), symbols.end(),
                   [](const Symbol* a, const Symbol* b) {
                     return a->first_line < b->first_line;
                   });
  return symbols;
}

}  // namespace

void map_write(OutputFile* out, const char* source_name) {
  put(out, "{\"source\":");
  put_text(out, source_name);
  put(out, ",\"code_size\":");
  put_json_number(out, static_cast<int64_t>(code_size()));
  put(out, ",\"data_size\":");
  put_json_number(out, ram_next());
  write_instructions(out);
  put(out, ",\"symbols\":[");
  bool first = true;
  for (const Symbol* s : symbols_in_source_order()) {
    write_symbol(out, s, first);
    first = false;
  }
  put(out, "]}\n");
}

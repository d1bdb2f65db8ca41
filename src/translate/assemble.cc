#include "translate/translate.h"

#include "common/diagnostic.h"
#include "output/output.h"
#include "reader/reader.h"
#include "symtab/symtab.h"
#include "translate/translate_internal.h"

namespace {

// The largest constant an A-instruction holds: bit 15 must stay clear, or
// the word would be read as a compute instruction.
constexpr int MAX_CONSTANT = 32767;

constexpr int C_INSTRUCTION = 0xE000;

int current_address = 0;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Every source error points at the field it is about. The errors are
// cold and kept out of line, so the pass's loop stays small enough to be
// compiled as one piece.
[[noreturn, gnu::cold, gnu::noinline]] void reject(
    const Parser* parser, std::string_view field, const std::string& message,
    std::string_view suggestion = {}) {
  const SourcePlace place{parser_line_number(parser),
                          parser_column(parser, field),
                          parser_line_text(parser), true};
  source_error(place, message, suggestion);
}

[[noreturn, gnu::cold, gnu::noinline]] void reject_number(
    const Parser* parser, std::string_view text) {
  reject(parser, text, quoted(text) + " is not a valid number");
}

[[noreturn, gnu::cold, gnu::noinline]] void reject_symbol_name(
    const Parser* parser, std::string_view name) {
  reject(parser, name, quoted(name) + " is not a valid symbol name");
}

[[noreturn, gnu::cold, gnu::noinline]] void reject_label(
    const Parser* parser, std::string_view name) {
  reject(parser, name, "label " + quoted(name) + " is multiply defined");
}

// The suggestion, a field of the same letters in another case or one edit
// away, is only shown in the gnu form of messages.
[[noreturn, gnu::cold, gnu::noinline]] void reject_field(
    const Parser* parser, FieldKind kind, std::string_view text) {
  static constexpr const char* NAMES[] = {"dest", "comp", "jump"};
  std::string suggestion;
  if (diagnostics_style() == DIAGNOSTICS_GNU) {
    const std::string_view close = closest_field(kind, text);
    if (!close.empty()) suggestion = quoted(close);
  }
  reject(parser, text,
         std::string("unknown ") + NAMES[kind] + " field " + quoted(text),
         suggestion);
}

// Any number of leading zeros is fine; the value is what must fit.
int parse_constant(const Parser* parser, std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (!is_digit(c)) reject_number(parser, text);
    value = value * 10 + (c - '0');
    if (value > MAX_CONSTANT) reject_number(parser, text);
  }
  return value;
}

// What a finished run's readers need of a use: the line of a symbol's
// first appearance; every use when they are all kept, else each use of a
// value past the 15 bits of an address (forward references are kept
// anyway).
void record_use(Symbol* symbol, const Parser* parser, int value) {
  if (value != NO_VALUE && translate_recording_every_use())
    symbol_add_reference(symbol, current_address);
  else if (value > MAX_CONSTANT)
    record_known_use(current_address, symbol);
  if (symbol->line == 0) symbol->line = parser_line_number(parser);
}

// In the listing pass every use is recorded, for the cross-reference; in the
// assemble pass only the uses that resolution has to patch, unless the
// run's readers asked for all of them.
int symbol_word(const Parser* parser, std::string_view name, PassMode mode) {
  run_count(&run_counters()->references);
  if (!is_valid_symbol_name(name)) reject_symbol_name(parser, name);
  Symbol* symbol = symtab_intern(name);
  const int value = symbol->value;
  if (mode == PASS_LIST || value == NO_VALUE)
    symbol_add_reference(symbol, current_address);
  if (mode == PASS_ASSEMBLE && value == NO_VALUE)
    run_count(&run_counters()->forward_refs);
  if (mode == PASS_ASSEMBLE && translate_recording())
    record_use(symbol, parser, value);
  return value;
}

int a_word(const Parser* parser, PassMode mode) {
  const std::string_view argument = parser_symbol(parser);
  if (argument.empty()) reject(parser, argument, "@ command missing argument");
  if (is_number_argument(argument)) return parse_constant(parser, argument);
  return symbol_word(parser, argument, mode);
}

int field_bits(const Parser* parser, int bits, FieldKind kind,
               std::string_view text) {
  if (bits < 0) reject_field(parser, kind, text);
  return bits;
}

// The fields are looked up in order; the first unknown one ends the run.
int encode_compute(const Parser* parser) {
  const std::string_view dest = parser_dest(parser);
  const int d = field_bits(parser, dest_bits(dest), FIELD_DEST, dest);
  const std::string_view comp = parser_comp(parser);
  const int c = field_bits(parser, comp_bits(comp), FIELD_COMP, comp);
  const std::string_view jump = parser_jump(parser);
  const int j = field_bits(parser, jump_bits(jump), FIELD_JUMP, jump);
  return C_INSTRUCTION | d | c | j;
}

int c_word(const Parser* parser) {
  const std::string_view text = parser_clean_text(parser);
  const int known = known_compute_word(text);
  if (known >= 0) return known;
  const int word = encode_compute(parser);
  remember_compute_word(text, word);
  return word;
}

void emit(const Parser* parser, int word, bool is_compute, PassMode mode) {
  if (mode == PASS_LIST)
    list_line(parser_line_text(parser), current_address, word, is_compute);
  else
    code_append(word);
  current_address += 1;
}

// Called after the line is handled, so a word's address is one below
// current_address.
void record_line(const Parser* parser, LineKind kind) {
  switch (kind) {
  case LINE_NONE:
  case LINE_LABEL:
    record_gap(parser, current_address);
    break;
  case LINE_A:
    record_address_word();
    break;
  case LINE_C:
    record_compute_word(parser, current_address - 1);
    break;
  }
}

// A label emits no word; it names the next instruction's address. Label
// names are not checked: any text between the parentheses is accepted.
void define_label(const Parser* parser) {
  const std::string_view name = parser_symbol(parser);
  run_count(&run_counters()->labels);
  Symbol* symbol = symtab_intern(name);
  if (symbol->value != NO_VALUE) reject_label(parser, name);
  symbol->value = current_address;
  symbol->flags = SYM_CODE;
  if (translate_recording()) record_label(parser, symbol);
}

void handle_line(const Parser* parser, PassMode mode) {
  run_count(&run_counters()->lines);
  const LineKind kind = parser_line_kind(parser);
  switch (kind) {
  case LINE_NONE:
    if (mode == PASS_LIST)
      list_line(parser_line_text(parser), NO_VALUE, NO_VALUE, false);
    break;
  case LINE_A:
    emit(parser, a_word(parser, mode), false, mode);
    break;
  case LINE_C:
    emit(parser, c_word(parser), true, mode);
    break;
  case LINE_LABEL:
    if (mode == PASS_LIST)
      list_line(parser_line_text(parser), current_address, NO_VALUE, false);
    else
      define_label(parser);
    break;
  }
  if (mode == PASS_ASSEMBLE && translate_recording()) record_line(parser, kind);
}

}  // namespace

bool is_number_argument(std::string_view argument) {
  return argument[0] == '-' || is_digit(argument[0]);
}

bool is_valid_symbol_name(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool allowed = is_letter(c) || c == '_' || c == '.' || c == '$' ||
                         c == ':' || (i > 0 && is_digit(c));
    if (!allowed) return false;
  }
  return true;
}

void translate_reset() {
  run_counters_reset();
  code_buffer_reset();
  compute_words_reset();
  resolve_reset();
  pass_record_reset();
  current_address = 0;
}

// The line reader is called from more than one place, so the compiler
// would keep it out of line; inlined into the pass it costs a tenth less.
[[gnu::flatten]] void assemble_pass(const Source& source, PassMode mode) {
  Parser parser;
  parser_open(&parser, source);
  current_address = 0;
  while (parser_has_more(&parser) && parser_advance(&parser))
    handle_line(&parser, mode);
}

int rom_address() {
  return current_address;
}

#include "translate/translate.h"

#include "common/fatal.h"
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

// %.*s takes an int length; names are never near that long in practice.
int length_of(std::string_view text) {
  return static_cast<int>(text.size());
}

[[noreturn]] void reject_number(std::string_view text, int64_t line) {
  fatal_at_line(line, "\"%.*s\" is not a valid number.\n", length_of(text),
                text.data());
}

// Any number of leading zeros is fine; the value is what must fit.
int parse_constant(std::string_view text, int64_t line) {
  int value = 0;
  for (char c : text) {
    if (!is_digit(c)) reject_number(text, line);
    value = value * 10 + (c - '0');
    if (value > MAX_CONSTANT) reject_number(text, line);
  }
  return value;
}

// In the listing pass every use is recorded, for the cross-reference; in the
// assemble pass only the uses that resolution has to patch.
int symbol_word(std::string_view name, int64_t line, PassMode mode) {
  run_count(&run_counters()->references);
  if (!is_valid_symbol_name(name))
    fatal_at_line(line, "\"%.*s\" is not a valid symbol name.\n",
                  length_of(name), name.data());
  Symbol* symbol = symtab_intern(name);
  const int value = symbol->value;
  if (mode == PASS_LIST || value == NO_VALUE)
    symbol_add_reference(symbol, current_address);
  if (mode == PASS_ASSEMBLE && value == NO_VALUE)
    run_count(&run_counters()->forward_refs);
  return value;
}

int a_word(const Parser* parser, PassMode mode) {
  const std::string_view argument = parser_symbol(parser);
  const int64_t line = parser_line_number(parser);
  if (argument.empty()) fatal_at_line(line, "@ command missing argument.\n");
  if (argument[0] == '-' || is_digit(argument[0]))
    return parse_constant(argument, line);
  return symbol_word(argument, line, mode);
}

int field_bits(int bits, const char* field, std::string_view text,
               int64_t line) {
  if (bits < 0)
    fatal_at_line(line, "unknown %s field \"%.*s\".\n", field, length_of(text),
                  text.data());
  return bits;
}

// The fields are looked up in order; the first unknown one ends the run.
int encode_compute(const Parser* parser) {
  const int64_t line = parser_line_number(parser);
  const std::string_view dest = parser_dest(parser);
  const int d = field_bits(dest_bits(dest), "dest", dest, line);
  const std::string_view comp = parser_comp(parser);
  const int c = field_bits(comp_bits(comp), "comp", comp, line);
  const std::string_view jump = parser_jump(parser);
  const int j = field_bits(jump_bits(jump), "jump", jump, line);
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

// A label emits no word; it names the next instruction's address. Label
// names are not checked: any text between the parentheses is accepted.
void define_label(const Parser* parser) {
  const std::string_view name = parser_symbol(parser);
  run_count(&run_counters()->labels);
  Symbol* symbol = symtab_intern(name);
  if (symbol->value != NO_VALUE)
    fatal_at_line(parser_line_number(parser),
                  "label \"%.*s\" is multiply defined.\n", length_of(name),
                  name.data());
  symbol->value = current_address;
  symbol->flags = SYM_CODE;
}

void handle_line(const Parser* parser, PassMode mode) {
  run_count(&run_counters()->lines);
  switch (parser_line_kind(parser)) {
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
}

}  // namespace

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
  current_address = 0;
}

void assemble_pass(const Source& source, PassMode mode) {
  Parser parser;
  parser_open(&parser, source);
  current_address = 0;
  while (parser_has_more(&parser) && parser_advance(&parser))
    handle_line(&parser, mode);
}

int rom_address() {
  return current_address;
}

#include "translate/translate.h"

#include "machine/machine.h"
#include "translate/translate_internal.h"

namespace {

int current_address = 0;
const PassOptions* options = nullptr;
std::vector<Diagnostic> errors;
size_t errors_found = 0;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Every source error points at the field it is about. The errors are
// cold and kept out of line, so the pass's loop stays small enough to be
// compiled as one piece. Past the limit an error is only counted.
[[gnu::cold, gnu::noinline]] void reject(const Parser* parser,
                                         DiagnosticCode code,
                                         std::string_view field,
                                         const char* mnemonic = nullptr) {
  errors_found += 1;
  const size_t limit = options->max_errors;
  if (limit != 0 && errors.size() > limit) return;
  int64_t column, end_column;
  parser_field_range(parser, field, &column, &end_column);
  Diagnostic error =
      diagnostic_at(code, parser_line_number(parser), column, end_column);
  error.hint.mnemonic = mnemonic;
  errors.push_back(error);
}

// A fix is offered when a mnemonic of the kind is close to the field.
[[gnu::cold, gnu::noinline]] void reject_field(const Parser* parser,
                                               FieldKind kind,
                                               std::string_view text) {
  static constexpr DiagnosticCode CODES[] = {
      CODE_UNKNOWN_DEST, CODE_UNKNOWN_COMP, CODE_UNKNOWN_JUMP};
  const std::string_view close = closest_field(kind, text);
  reject(parser, CODES[kind], text, close.empty() ? nullptr : close.data());
}

// Any number of leading zeros is fine; the value is what must fit. -1 for
// a text that is not a constant.
int parse_constant(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (!is_digit(c)) return -1;
    value = value * 10 + (c - '0');
    if (value > MAX_CONSTANT) return -1;
  }
  return value;
}

// The place of a use's name, once, where the readers of a finished run
// ask for it: a variable is defined where it is first used.
void record_use(Symbol* symbol, const Parser* parser, int value) {
  if (value > MAX_CONSTANT && !options->every_use)
    record_known_use(current_address, symbol);
  const bool first = symbol->first_line == 0;
  if (!first && !options->use_places) return;
  SourcePlace place{parser_line_number(parser), 0, 0};
  parser_field_range(parser, parser_symbol(parser), &place.column,
                     &place.end_column);
  if (first) {
    symbol->first_line = place.line;
    if (symbol->kind != SYMBOL_PREDEFINED) symbol->definition = place;
  }
  if (options->use_places) record_use_place(symbol, current_address, place);
}

// Only the uses that resolution has to patch are kept, unless the run's
// readers asked for all of them.
int symbol_word(const Parser* parser, std::string_view name) {
  run_count(&run_counters()->references);
  if (!is_valid_symbol_name(name)) {
    reject(parser, CODE_INVALID_SYMBOL, name);
    return 0;
  }
  Symbol* symbol = symtab_intern(name);
  const int value = symbol->value;
  if (value == NO_VALUE) {
    run_count(&run_counters()->forward_refs);
    symbol_add_reference(symbol, current_address);
  } else if (options->every_use) {
    symbol_add_reference(symbol, current_address);
  }
  if (options->record) record_use(symbol, parser, value);
  return value;
}

int a_word(const Parser* parser) {
  const std::string_view argument = parser_symbol(parser);
  if (argument.empty()) {
    reject(parser, CODE_MISSING_ARGUMENT, argument);
    return 0;
  }
  if (!is_number_argument(argument)) return symbol_word(parser, argument);
  const int value = parse_constant(argument);
  if (value >= 0) return value;
  reject(parser, CODE_INVALID_NUMBER, argument);
  return 0;
}

// The fields are checked in order; the first unknown one is the error.
[[gnu::cold, gnu::noinline]] void reject_compute(const Parser* parser) {
  if (dest_bits(parser_dest(parser)) < 0)
    reject_field(parser, FIELD_DEST, parser_dest(parser));
  else if (comp_bits(parser_comp(parser)) < 0)
    reject_field(parser, FIELD_COMP, parser_comp(parser));
  else
    reject_field(parser, FIELD_JUMP, parser_jump(parser));
}

int c_word(const Parser* parser) {
  const int word = compute_line_word(parser);
  if (word >= 0) return word;
  reject_compute(parser);
  return 0;
}

// A label emits no word; it names the next instruction's address. Label
// names are not checked: any text between the parentheses is accepted. A
// label defined twice keeps its first address.
void define_label(const Parser* parser) {
  const std::string_view name = parser_symbol(parser);
  run_count(&run_counters()->labels);
  Symbol* symbol = symtab_intern(name);
  if (symbol->value != NO_VALUE) {
    reject(parser, CODE_DUPLICATE_LABEL, name);
    return;
  }
  symbol->value = current_address;
  symbol->kind = SYMBOL_LABEL;
  SourcePlace& place = symbol->definition;
  place.line = parser_line_number(parser);
  parser_field_range(parser, name, &place.column, &place.end_column);
  if (symbol->first_line == 0) symbol->first_line = place.line;
  if (options->record) record_label_line(parser);
}

// Called after the line is handled, so a word's address is one below
// current_address.
void record_line(const Parser* parser, LineKind kind, bool failed) {
  switch (kind) {
  case LINE_NONE:
  case LINE_LABEL:
    record_gap(parser, current_address);
    break;
  case LINE_A:
    record_address_word();
    break;
  case LINE_C:
    record_compute_word(!failed && !parser_jump(parser).empty(),
                        current_address - 1);
    break;
  }
}

void handle_line(const Parser* parser) {
  run_count(&run_counters()->lines);
  const LineKind kind = parser_line_kind(parser);
  const size_t errors_before = errors_found;
  switch (kind) {
  case LINE_NONE:
    break;
  case LINE_A:
    code_append(a_word(parser));
    current_address += 1;
    break;
  case LINE_C:
    code_append(c_word(parser));
    current_address += 1;
    break;
  case LINE_LABEL:
    define_label(parser);
    break;
  }
  if (options->record) record_line(parser, kind, errors_found != errors_before);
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
  compute_cache_reset();
  resolve_reset();
  pass_record_reset();
  current_address = 0;
  errors.clear();
  errors.shrink_to_fit();
  errors_found = 0;
}

// The line reader is called from more than one place, so the compiler
// would keep it out of line; inlined into the pass it costs a tenth less.
[[gnu::flatten]] void assemble_pass(SourceText text,
                                    const PassOptions& pass_options) {
  options = &pass_options;
  Parser parser;
  parser_open(&parser, text);
  current_address = 0;
  if (pass_options.record) record_begin();
  while (parser_advance(&parser))
    handle_line(&parser);
}

const std::vector<Diagnostic>& pass_errors() {
  return errors;
}

size_t pass_error_count() {
  return errors_found;
}

void pass_take_errors(std::vector<Diagnostic>* into) {
  into->clear();
  into->swap(errors);
}

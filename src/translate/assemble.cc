#include "translate/translate.h"

#include "machine/machine.h"
#include "translate/translate_internal.h"

namespace {

// The address of the next word: the size of the code buffer.
int current_address() {
  return static_cast<int>(code_buffer.size);
}
// A copy, not a pointer: the pass reads it on every line.
PassOptions options{};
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
  const size_t limit = options.max_errors;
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

// Only the uses that resolution has to patch are kept, unless the run's
// readers asked for all of them; a known value past 32767 is recorded for
// the readers that warn of it.
int use_symbol(Symbol* symbol) {
  run_count(&run_counters()->references);
  const int value = symbol->value;
  if (value == NO_VALUE) {
    run_count(&run_counters()->forward_refs);
    symbol_add_reference(symbol, current_address());
  } else if (options.every_use) {
    symbol_add_reference(symbol, current_address());
  }
  if (options.record && value > MAX_CONSTANT && !options.every_use)
    record_known_use(current_address(), symbol);
  return value;
}

// The place of a use's name is wanted once, where the readers of a
// finished run ask for it: a variable is defined where it is first used;
// and for every use when they want each use's place. It is found only
// then. The scanner's lines are never read for a run that wants each
// use's place, so their reading asks no more.
bool use_place_wanted(const Symbol* symbol) {
  return options.record && (symbol->first_line == 0 || options.use_places);
}

void record_use_place_of(Symbol* symbol, const SourcePlace& place) {
  if (symbol->first_line == 0) {
    symbol->first_line = place.line;
    if (symbol->kind != SYMBOL_PREDEFINED) symbol->definition = place;
  }
  if (options.use_places) record_use_place(symbol, current_address(), place);
}

int symbol_word(const Parser* parser, std::string_view name) {
  if (!is_valid_symbol_name(name)) {
    run_count(&run_counters()->references);
    reject(parser, CODE_INVALID_SYMBOL, name);
    return 0;
  }
  Symbol* symbol = symtab_intern(name);
  name_cache_put(name, symbol);
  const int value = use_symbol(symbol);
  if (use_place_wanted(symbol)) {
    SourcePlace place{parser_line_number(parser), 0, 0};
    parser_field_range(parser, name, &place.column, &place.end_column);
    record_use_place_of(symbol, place);
  }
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

void define_label_at(Symbol* symbol, const SourcePlace& place) {
  symbol->value = current_address();
  symbol->kind = SYMBOL_LABEL;
  symbol->definition = place;
  if (symbol->first_line == 0) symbol->first_line = place.line;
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
  SourcePlace place{parser_line_number(parser), 0, 0};
  parser_field_range(parser, name, &place.column, &place.end_column);
  define_label_at(symbol, place);
  if (options.record) record_label_line(parser);
}

// Called after the line is handled, so a word's address is one below
// the current address.
void record_line(const Parser* parser, LineKind kind, bool failed) {
  switch (kind) {
  case LINE_NONE:
  case LINE_LABEL:
    record_gap(parser_line_number(parser), current_address());
    break;
  case LINE_A:
    record_address_word();
    break;
  case LINE_C:
    record_compute_word(!failed && !parser_jump(parser).empty(),
                        current_address() - 1);
    break;
  }
}

void handle_line(const Parser* parser) {
  const LineKind kind = parser_line_kind(parser);
  const size_t errors_before = errors_found;
  switch (kind) {
  case LINE_NONE:
    break;
  case LINE_A:
    code_append(a_word(parser));
    break;
  case LINE_C:
    code_append(c_word(parser));
    break;
  case LINE_LABEL:
    define_label(parser);
    break;
  }
  if (options.record) record_line(parser, kind, errors_found != errors_before);
}

// The plainest lines, most of a program, are translated from the
// scanner's reading alone; false for a line it cannot finish without the
// parser's (an error, a name or a text the caches do not hold yet), which
// is then read again in full.
bool translate_scanned_address(const ScannedLine& line, int64_t line_number) {
  int value;
  if (is_digit(line.token[0])) {
    value = parse_constant(std::string_view(line.token, line.length));
    if (value < 0) return false;
  } else {
    if (line.length > NAME_CACHE_BYTES) return false;
    Symbol* symbol = name_cache_find(line.packed);
    if (symbol == nullptr) return false;
    value = use_symbol(symbol);
    if (use_place_wanted(symbol))
      record_use_place_of(
          symbol, SourcePlace{line_number, line.column,
                              line.column + static_cast<int64_t>(line.length)});
  }
  code_append(value);
  if (options.record) record_address_word();
  return true;
}

bool translate_scanned_compute(const ScannedLine& line) {
  if (line.length > 16) return false;
  const int word = compute_cached_word(line.packed);
  if (word < 0) return false;
  code_append(word);
  // A valid jump field that is not empty has bits that are not 0.
  if (options.record)
    record_compute_word(word_jump(word) != 0, current_address() - 1);
  return true;
}

// A label defined twice is an error, the parser's to report.
bool translate_scanned_label(const ScannedLine& line, int64_t line_number) {
  Symbol* symbol = symtab_intern(std::string_view(line.token, line.length));
  if (symbol->value != NO_VALUE) return false;
  run_count(&run_counters()->labels);
  define_label_at(symbol,
                  SourcePlace{line_number, line.column,
                              line.column + static_cast<int64_t>(line.length)});
  if (options.record) record_gap(line_number, current_address());
  return true;
}

bool translate_scanned(const ScannedLine& line, int64_t line_number) {
  switch (line.kind) {
  case LINE_A:
    return translate_scanned_address(line, line_number);
  case LINE_C:
    return translate_scanned_compute(line);
  case LINE_LABEL:
    return translate_scanned_label(line, line_number);
  default:
    if (options.record) record_gap(line_number, current_address());
    return true;
  }
}

// A line the scanner reads and translates costs a fraction of one the
// parser reads; every other line goes the parser's way.
bool read_scanned(LineScanner* scanner) {
  ScannedLine line;
  if (!scanner_read(scanner, &line)) return false;
  if (translate_scanned(line, scanner->line_number)) return true;
  scanner_unread(scanner);
  return false;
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
  errors.clear();
  errors.shrink_to_fit();
  errors_found = 0;
}

// The line reader is called from more than one place, so the compiler
// would keep it out of line; inlined into the pass it costs a tenth less.
[[gnu::flatten]] void assemble_pass(SourceText text,
                                    const PassOptions& pass_options) {
  options = pass_options;
  Parser parser;
  parser_open(&parser, text);
  LineScanner scanner = scanner_at(&parser);
  name_cache_reset();
  if (pass_options.record) record_begin();
  // A run that wants each use's place reads every line with the parser.
  const bool scanning = !pass_options.use_places;
  for (;;) {
    if (scanning && read_scanned(&scanner)) continue;
    parser_take_place(&parser, scanner);
    if (!parser_advance(&parser)) break;
    handle_line(&parser);
    scanner_take_place(&scanner, parser);
  }
  // Every line is read once, whichever way.
  run_counters()->lines = parser_line_number(&parser);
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

#include "warnings/warnings.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/text.h"
#include "machine/machine.h"
#include "symtab/symtab.h"
#include "translate/translate.h"

namespace {

// A label within two edits of a name counts as close.
constexpr int CLOSE_EDITS = 2;

// Bytes that the suggestions may compare in all, a name with a label
// costing at least one: a program of many misspelt names and many labels
// stays fast, and only its later warnings go without a suggestion, the
// same ones on every run.
constexpr size_t SUGGESTION_BUDGET = 4000000;

// Found, before it is placed: the line, and what the record will hold.
struct Finding {
  int64_t line;
  DiagnosticCode code;
  WarningSymbols symbols;
};

// The symbols of the last findings' records, by the index each holds.
std::vector<WarningSymbols> record_symbols;

struct Search {
  std::vector<Finding> found;
  // Variables already warned of as jump targets on the line of their first
  // use, where a case slip would only say the same again.
  std::unordered_set<const Symbol*> jumped_at_first_use;
  std::vector<const Symbol*> labels;  // in table order
  size_t work = 0;                    // bytes compared for suggestions
};

void add(Search* search, int64_t line, DiagnosticCode code,
         const Symbol* subject = nullptr, const Symbol* meant = nullptr) {
  search->found.push_back({line, code, {subject, meant}});
}

bool budget_spent(const Search* search) {
  return search->work >= SUGGESTION_BUDGET;
}

// The label most like name: the same letters in another case first, else
// the fewest edits within CLOSE_EDITS, the first in table order on a tie.
// Within two edits of a one-byte name lies nearly every short label, so
// such a name is only matched by case.
const Symbol* closest_label(Search* search, std::string_view name) {
  const Symbol* best = nullptr;
  int best_edits = CLOSE_EDITS + 1;
  const int limit = name.size() > 1 ? CLOSE_EDITS : 0;
  for (const Symbol* label : search->labels) {
    if (budget_spent(search)) return nullptr;
    search->work += 1;
    if (equal_ignoring_case(label->name, name)) return label;
    if (best_edits <= 1 && limit > 0) continue;
    const int edits =
        edit_distance_within(label->name, name, limit, &search->work);
    if (edits <= limit && edits < best_edits) {
      best = label;
      best_edits = edits;
    }
  }
  return budget_spent(search) ? nullptr : best;
}

// An @ of a variable followed by a jump: the jump goes to a RAM address.
void find_misspelt_labels(Search* search) {
  const std::vector<int>& targets = pass_record().jump_targets;
  if (targets.empty()) return;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (s->kind != SYMBOL_VARIABLE) continue;
    const Symbol* meant = nullptr;
    bool looked = false;
    for (const int* r = symbol_first_reference(s); r != nullptr;
         r = symbol_next_reference(s, r)) {
      if (!std::binary_search(targets.begin(), targets.end(), *r)) continue;
      if (!looked) meant = closest_label(search, s->name);
      looked = true;
      const int64_t line = word_line(*r);
      add(search, line, CODE_MISSPELT_LABEL, s, meant);
      if (line == s->first_line) search->jumped_at_first_use.insert(s);
    }
  }
}

// Names compared with ASCII case folded, without copying them.
struct FoldedHash {
  size_t operator()(std::string_view name) const {
    uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (char c : name) {
      hash ^= static_cast<unsigned char>(fold_byte(c));
      hash *= 1099511628211u;
    }
    return static_cast<size_t>(hash);
  }
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const {
    return equal_ignoring_case(a, b);
  }
};

// Each variable whose name, case ignored, is a label's or a predefined
// symbol's: the first such name in table order is the one meant. The
// variables are indexed, as a program has fewer of them than labels.
// Names of a length no variable has are not looked up at all.
void find_case_slips(Search* search) {
  std::unordered_map<std::string_view, const Symbol*, FoldedHash, FoldedEqual>
      meant;
  std::vector<bool> lengths;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (s->kind != SYMBOL_VARIABLE || search->jumped_at_first_use.count(s))
      continue;
    meant.emplace(s->name, nullptr);
    if (lengths.size() <= s->name.size()) lengths.resize(s->name.size() + 1);
    lengths[s->name.size()] = true;
  }
  if (meant.empty()) return;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (s->kind == SYMBOL_VARIABLE || s->name.size() >= lengths.size() ||
        !lengths[s->name.size()])
      continue;
    const auto match = meant.find(s->name);
    if (match != meant.end() && match->second == nullptr) match->second = s;
  }
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (s->kind != SYMBOL_VARIABLE) continue;
    const auto match = meant.find(s->name);
    if (match != meant.end() && match->second != nullptr)
      add(search, s->first_line, CODE_CASE_SLIP, s, match->second);
  }
}

void find_program_past_rom(Search* search) {
  if (code_size() > static_cast<size_t>(ROM_WORDS))
    add(search, word_line(ROM_WORDS), CODE_ROM_OVERFLOW);
}

// The uses of such a symbol are its references and the uses the pass kept
// of a value it knew.
void find_words_with_bit_15(Search* search) {
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (s->value <= MAX_CONSTANT) continue;
    for (const int* r = symbol_first_reference(s); r != nullptr;
         r = symbol_next_reference(s, r))
      add(search, word_line(*r), CODE_BIT_15, s);
  }
  for (const KnownUse& use : pass_record().high_uses)
    add(search, word_line(use.address), CODE_BIT_15, use.symbol);
}

// Variables take RAM in table order, so the first at 16384 or above is the
// one at 16384.
void find_variable_in_screen(Search* search) {
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (s->kind != SYMBOL_VARIABLE || s->value < SCREEN_ADDRESS) continue;
    add(search, s->first_line, CODE_SCREEN_VARIABLE, s);
    return;
  }
}

// Labels no @ line can name (a label that an @ line names is nameable,
// and only the others are looked at), and label lines of another shape
// than "(NAME)".
void find_label_warnings(Search* search) {
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s))
    if (s->kind == SYMBOL_LABEL && symbol_first_reference(s) == nullptr &&
        warnings_why_unnameable(s->name) != nullptr)
      add(search, s->definition.line, CODE_UNNAMEABLE_LABEL, s);
  for (const LabelLine& label : pass_record().unclosed_or_trailed_labels)
    add(search, label.line,
        label.shape == LABEL_UNCLOSED ? CODE_UNCLOSED_LABEL
                                      : CODE_TEXT_AFTER_LABEL);
}

// The part of the current line that a warning is about.
std::string_view pointed_at(const Parser* parser, DiagnosticCode code) {
  const std::string_view text = parser_clean_text(parser);
  switch (code) {
  case CODE_ROM_OVERFLOW:
    return text;
  case CODE_TEXT_AFTER_LABEL:
    return text.substr(std::min(text.find(')') + 1, text.size()));
  default:
    return parser_symbol(parser);
  }
}

// Each record is placed on its line, read again in one forward pass.
void place_findings(SourceText source, Diagnostic* first, Diagnostic* end) {
  Parser parser;
  parser_open(&parser, source);
  for (Diagnostic* d = first; d != end; ++d) {
    if (!parser_read_to(&parser, d->line)) continue;
    int64_t column = 0, end_column = 0;
    parser_field_range(&parser, pointed_at(&parser, d->code), &column,
                       &end_column);
    const size_t index = d->hint.text;
    *d = diagnostic_at(d->code, d->line, column, end_column);
    d->hint.text = index;
  }
}

}  // namespace

// An @ argument that is a number cannot name a label, and any other must
// be a valid symbol name.
const char* warnings_why_unnameable(std::string_view name) {
  if (name.empty()) return "it is empty";
  if (is_number_argument(name)) return "an @ line reads it as a number";
  if (!is_valid_symbol_name(name)) return "it is not a valid symbol name";
  return nullptr;
}

void warnings_find(SourceText source, bool columns,
                   std::vector<Diagnostic>* out) {
  Search search;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s))
    if (s->kind == SYMBOL_LABEL) search.labels.push_back(s);
  find_misspelt_labels(&search);
  find_case_slips(&search);
  find_program_past_rom(&search);
  find_words_with_bit_15(&search);
  find_variable_in_screen(&search);
  find_label_warnings(&search);
  // Each kind is found in runs of ascending lines, which a merge sort
  // takes cheaply.
  std::stable_sort(
      search.found.begin(), search.found.end(),
      [](const Finding& a, const Finding& b) { return a.line < b.line; });
  record_symbols.clear();
  const size_t first = out->size();
  for (const Finding& f : search.found) {
    Diagnostic d = diagnostic_at(f.code, f.line, 0, 0);
    d.hint.text = record_symbols.size();
    record_symbols.push_back(f.symbols);
    out->push_back(d);
  }
  if (columns)
    place_findings(source, out->data() + first, out->data() + out->size());
}

const WarningSymbols& warning_symbols(const Diagnostic& d) {
  return record_symbols[d.hint.text];
}

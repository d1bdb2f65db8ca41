#include "warnings/warnings.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/diagnostic.h"
#include "common/text.h"
#include "symtab/symtab.h"
#include "translate/translate.h"

namespace {

// The ROM and the data memory both hold 32768 words; screen memory begins
// at 16384.
constexpr int ROM_WORDS = 32768;
constexpr int FIRST_WORD_WITH_BIT_15 = 32768;
constexpr int SCREEN_START = 16384;

// A label within two edits of a name counts as close.
constexpr int CLOSE_EDITS = 2;

// Comparisons of a name with a label that suggestions may cost in all: a
// program of many misspelt names and many labels stays fast, and only its
// later warnings go without a suggestion.
constexpr long SUGGESTION_BUDGET = 2000000;

enum WarningKind {
  MISSPELT_LABEL,    // symbol: the variable; other: the label it may mean
  CASE_SLIP,         // symbol: the variable; other: the name it may mean
  PAST_ROM,          // the instruction at ROM address 32768
  BIT_15,            // symbol: the label or variable of the @ line
  IN_SCREEN,         // symbol: the first variable at 16384
  UNNAMEABLE_LABEL,  // symbol: the label
  UNCLOSED_LABEL,
  TEXT_AFTER_LABEL,
};

// What was found, kept small: the text is only made when it is printed.
struct Warning {
  int64_t line;
  WarningKind kind;
  const Symbol* symbol;
  const Symbol* other;
};

std::vector<Warning> found;
// Variables already warned of as jump targets on the line of their first
// use, where a case slip would only say the same again.
std::unordered_set<const Symbol*> jumped_at_first_use;
long suggestion_budget = SUGGESTION_BUDGET;

void add(int64_t line, WarningKind kind, const Symbol* symbol = nullptr,
         const Symbol* other = nullptr) {
  found.push_back({line, kind, symbol, other});
}

bool is_variable(const Symbol* s) {
  return s->flags == 0;
}
bool is_label(const Symbol* s) {
  return (s->flags & SYM_CODE) != 0;
}

// The label most like name: the same letters in another case first, else
// the fewest edits within CLOSE_EDITS, the first in table order on a tie.
const Symbol* closest_label(const std::string& name) {
  const Symbol* best = nullptr;
  int best_edits = CLOSE_EDITS + 1;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (!is_label(s) || suggestion_budget <= 0) continue;
    suggestion_budget -= 1;
    if (equal_ignoring_case(s->name, name)) return s;
    const int edits = edit_distance_within(s->name, name, CLOSE_EDITS);
    if (edits < best_edits) {
      best = s;
      best_edits = edits;
    }
  }
  return best;
}

// An @ of a variable followed by a jump: the jump goes to a RAM address.
void find_misspelt_labels() {
  const std::vector<int>& targets = pass_record().jump_targets;
  if (targets.empty()) return;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (!is_variable(s)) continue;
    const Symbol* meant = nullptr;
    bool looked = false;
    for (const int* r = symbol_first_reference(s); r != nullptr;
         r = symbol_next_reference(s, r)) {
      if (!std::binary_search(targets.begin(), targets.end(), *r)) continue;
      if (!looked) meant = closest_label(s->name);
      looked = true;
      const int64_t line = word_line(*r);
      add(line, MISSPELT_LABEL, s, meant);
      if (line == s->line) jumped_at_first_use.insert(s);
    }
  }
}

// Names compared with ASCII case folded, without copying them.
struct FoldedHash {
  size_t operator()(std::string_view name) const {
    size_t hash = 14695981039346656037u;  // FNV-1a
    for (char c : name) {
      hash ^= static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      hash *= 1099511628211u;
    }
    return hash;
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
void find_case_slips() {
  std::unordered_map<std::string_view, const Symbol*, FoldedHash, FoldedEqual>
      meant;
  std::vector<bool> lengths;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (!is_variable(s) || jumped_at_first_use.count(s) > 0) continue;
    meant.emplace(s->name, nullptr);
    if (lengths.size() <= s->name.size()) lengths.resize(s->name.size() + 1);
    lengths[s->name.size()] = true;
  }
  if (meant.empty()) return;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (is_variable(s) || s->name.size() >= lengths.size() ||
        !lengths[s->name.size()])
      continue;
    const auto match = meant.find(s->name);
    if (match != meant.end() && match->second == nullptr) match->second = s;
  }
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (!is_variable(s)) continue;
    const auto match = meant.find(s->name);
    if (match != meant.end() && match->second != nullptr)
      add(s->line, CASE_SLIP, s, match->second);
  }
}

void find_program_past_rom() {
  if (code_size() > static_cast<size_t>(ROM_WORDS))
    add(word_line(ROM_WORDS), PAST_ROM);
}

// The uses of such a symbol are its forward references and the uses the
// pass kept of a value it knew.
void find_words_with_bit_15() {
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (s->value < FIRST_WORD_WITH_BIT_15) continue;
    for (const int* r = symbol_first_reference(s); r != nullptr;
         r = symbol_next_reference(s, r))
      add(word_line(*r), BIT_15, s);
  }
  for (const KnownUse& use : pass_record().high_uses)
    add(word_line(use.address), BIT_15, use.symbol);
}

// Variables take RAM in table order, so the first at 16384 or above is the
// one at 16384.
void find_variable_in_screen() {
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (!is_variable(s) || s->value < SCREEN_START) continue;
    add(s->line, IN_SCREEN, s);
    return;
  }
}

// An @ argument that is a number cannot name a label, and any other must
// be a valid symbol name.
const char* why_unnameable(const std::string& name) {
  if (name.empty()) return "it is empty";
  if (is_number_argument(name)) return "an @ line reads it as a number";
  if (!is_valid_symbol_name(name)) return "it is not a valid symbol name";
  return nullptr;
}

// A label that an @ line names is nameable; only the others are looked at.
void find_odd_labels() {
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s))
    if (is_label(s) && symbol_first_reference(s) == nullptr &&
        why_unnameable(s->name) != nullptr)
      add(s->defined_line, UNNAMEABLE_LABEL, s);
  for (const LabelLine& label : pass_record().odd_labels)
    add(label.line,
        label.shape == LABEL_UNCLOSED ? UNCLOSED_LABEL : TEXT_AFTER_LABEL);
}

void append_symbol_is(std::string* out, const Symbol* s) {
  append_quoted(out, s->name);
  out->append(" is a variable (RAM ");
  append_number(out, s->value);
  *out += ')';
}

// Appends the warning's text to message, its suggestion to suggestion.
void render(const Warning& w, std::string* message, std::string* suggestion) {
  const Symbol* s = w.symbol;
  switch (w.kind) {
  case MISSPELT_LABEL:
    append_symbol_is(message, s);
    message->append(" used as a jump target");
    if (w.other != nullptr) {
      suggestion->append("the label ");
      append_quoted(suggestion, w.other->name);
    }
    break;
  case CASE_SLIP:
    append_quoted(message, s->name);
    message->append(" became a variable (RAM ");
    append_number(message, s->value);
    message->append("), as names are case-sensitive");
    suggestion->append(is_label(w.other) ? "the label "
                                         : "the predefined symbol ");
    append_quoted(suggestion, w.other->name);
    break;
  case PAST_ROM:
    message->append("the program has ");
    append_number(message, static_cast<int64_t>(code_size()));
    message->append(
        " instructions and the ROM holds 32768: this one, at ROM "
        "address 32768, is the first that does not fit");
    break;
  case BIT_15:
    message->append(is_label(s) ? "the label " : "the variable ");
    append_quoted(message, s->name);
    message->append(is_label(s) ? " is at ROM address " : " is at RAM ");
    append_number(message, s->value);
    message->append(
        ", so this word has bit 15 set and runs as a compute instruction");
    break;
  case IN_SCREEN: {
    const int count = ram_next() - SCREEN_START;
    append_quoted(message, s->name);
    message->append(" is a variable at RAM ");
    append_number(message, s->value);
    message->append(", in screen memory, and ");
    append_number(message, count);
    message->append(count == 1 ? " variable lies" : " variables lie");
    message->append(" from there on");
    break;
  }
  case UNNAMEABLE_LABEL:
    message->append("no @ line can name the label ");
    append_quoted(message, s->name);
    message->append(": ");
    message->append(why_unnameable(s->name));
    break;
  case UNCLOSED_LABEL:
    message->append("the label line has no \")\"");
    break;
  case TEXT_AFTER_LABEL:
    message->append("the text after \")\" on a label line is ignored");
    break;
  }
}

// The part of the current line that a warning's column points at.
std::string_view pointed_at(const Parser* parser, WarningKind kind) {
  const std::string_view text = parser_clean_text(parser);
  switch (kind) {
  case PAST_ROM:
    return text;
  case UNCLOSED_LABEL:
    return text.substr(text.size());
  case TEXT_AFTER_LABEL:
    return text.substr(std::min(text.find(')') + 1, text.size()));
  default:
    return parser_symbol(parser);
  }
}

// The classic form has no echo, so the source is read again only for gnu;
// a line that cannot be read again is shown without its echo and column.
// Standard error is unbuffered: the warnings go out in one write.
void print_warnings(const Source& source) {
  const bool gnu = diagnostics_style() == DIAGNOSTICS_GNU;
  Parser parser;
  const bool readable = gnu && parser_open_quiet(&parser, source);
  std::string text, suggestion;
  text.reserve(found.size() * 160);  // about one warning's length each
  for (const Warning& w : found) {
    SourcePlace place{w.line, 0, {}, false};
    if (readable && parser_read_to(&parser, w.line)) {
      place.column = parser_column(&parser, pointed_at(&parser, w.kind));
      place.text = parser_line_text(&parser);
      place.has_text = true;
    }
    suggestion.clear();
    append_message_head(&text, place, true);
    render(w, &text, &suggestion);
    append_message_tail(&text, place, suggestion);
  }
  put_messages(text);
}

}  // namespace

size_t report_warnings(const Source& source) {
  found.clear();
  jumped_at_first_use.clear();
  suggestion_budget = SUGGESTION_BUDGET;
  find_misspelt_labels();
  find_case_slips();
  find_program_past_rom();
  find_words_with_bit_15();
  find_variable_in_screen();
  find_odd_labels();
  if (found.empty()) return 0;
  // Each kind is found in runs of ascending lines, which a merge sort
  // takes cheaply.
  std::stable_sort(
      found.begin(), found.end(),
      [](const Warning& a, const Warning& b) { return a.line < b.line; });
  print_warnings(source);
  return found.size();
}

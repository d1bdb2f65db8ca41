/*
 * Divides the program's words among its functions and writes them as a table. Labels sorted by
 * address cut the program into regions, and regions whose labels name the same function are added
 * into one row. The rows are sorted by size, and the text is built in one string and put to the
 * output once. The figures come from the symbol table and code_size(), so the assemble pass must
 * have run before.
 */
#include "profile/profile.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text.h"
#include "machine/machine.h"
#include "symtab/symtab.h"
#include "translate/translate.h"

namespace {

struct Function {
  std::string_view name;
  size_t words;
  size_t first;  // order of its first region, for equal sizes
};

// The labels by address, and at one address in the order of their
// definitions: only the last of them is followed by the region's words.
std::vector<const Symbol*> labels_by_address() {
  std::vector<const Symbol*> labels;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s))
    if (s->kind == SYMBOL_LABEL) labels.push_back(s);
  // At a shared address the earlier labels get regions of zero words, because begin equals end for
  // them.
  std::sort(labels.begin(), labels.end(), [](const Symbol* a, const Symbol* b) {
    if (a->value != b->value) return a->value < b->value;
    return a->definition.line < b->definition.line;
  });
  return labels;
}

// Without a '$', find gives npos and substr keeps the whole label; a label that starts with '$'
// gives an empty name.
std::string_view function_of(std::string_view label) {
  return std::string_view(label).substr(0, label.find('$'));
}

std::vector<Function> functions() {
  const std::vector<const Symbol*> labels = labels_by_address();
  const size_t size = code_size();
  std::vector<Function> found;
  std::unordered_map<std::string_view, size_t> index;
  // Without labels the whole program belongs to the start row.
  const size_t start =
      labels.empty() ? size : std::min<size_t>(labels[0]->value, size);
  if (start > 0) found.push_back({"(start)", start, 0});
  for (size_t i = 0; i < labels.size(); ++i) {
    // Both ends are cut to size, so end is never below begin and a label after the last word adds
    // nothing. Labels at 0 and 10 in a program of 25 words give 10 and 15.
    const size_t begin = std::min<size_t>(labels[i]->value, size);
    const size_t end = i + 1 < labels.size()
                           ? std::min<size_t>(labels[i + 1]->value, size)
                           : size;
    const std::string_view name = function_of(labels[i]->name);
    // A known name keeps its old entry, so known.first leads to the function's row either way,
    // even when its regions are not neighbours.
    const auto known = index.emplace(name, found.size());
    if (known.second) found.push_back({name, 0, found.size()});
    found[known.first->second].words += end - begin;
  }
  return found;
}

// Measured against the whole ROM, not the program, so it can pass 100.
double share(size_t words) {
  return 100.0 * words / ROM_WORDS;
}

// A label of no name shows as written in the source; one with controls
// in it, with them escaped, so that none reaches the terminal.
std::string shown_name(std::string_view name) {
  return name.empty() ? "()" : escape_controls(name);
}

void append_rows(std::string* text, const std::vector<Function>& all,
                 size_t shown) {
  // The regions cover the program without gaps, so code_size() less running is what the rows left
  // out hold.
  size_t running = 0;
  for (size_t i = 0; i < shown; ++i) {
    running += all[i].words;
    const std::string name = shown_name(all[i].name);
    append_format(text, "%9zu %6.1f%% %6.1f%%  %.*s\n", all[i].words,
                  share(all[i].words), share(running),
                  static_cast<int>(name.size()), name.data());
  }
  if (shown < all.size())
    append_format(text, "%9zu %6.1f%% %6.1f%%  (%zu more %s)\n",
                  code_size() - running, share(code_size() - running),
                  share(code_size()), all.size() - shown,
                  plural(all.size() - shown, "function", "functions"));
}

void append_total(std::string* text) {
  // The comparison comes before either subtraction, which is unsigned and would wrap; exactly
  // ROM_WORDS words still fit, with 0 to spare.
  const size_t size = code_size();
  if (size <= static_cast<size_t>(ROM_WORDS))
    append_format(text,
                  "total %zu %s, %.1f%% of the ROM: the program fits, %zu "
                  "%s to spare\n",
                  size, plural(size, "word", "words"), share(size),
                  ROM_WORDS - size, plural(ROM_WORDS - size, "word", "words"));
  else
    append_format(text,
                  "total %zu %s, %.1f%% of the ROM: the program does not "
                  "fit, %zu %s too many\n",
                  size, plural(size, "word", "words"), share(size),
                  size - ROM_WORDS, plural(size - ROM_WORDS, "word", "words"));
}

}  // namespace

void profile_print(OutputFile* out, long rows) {
  std::vector<Function> all = functions();
  // std::sort does not keep the order of equals, so first settles ties.
  std::sort(all.begin(), all.end(), [](const Function& a, const Function& b) {
    return a.words != b.words ? a.words > b.words : a.first < b.first;
  });
  const size_t shown =
      rows > 0 ? std::min(all.size(), static_cast<size_t>(rows)) : all.size();
  std::string text;
  append_format(&text, "ROM budget: %zu %s in %d words of ROM\n", all.size(),
                plural(all.size(), "function", "functions"), ROM_WORDS);
  append_format(&text, "%9s %7s %7s  %s\n", "words", "share", "total",
                "function");
  append_rows(&text, all, shown);
  append_total(&text);
  output_put(out, text);
}

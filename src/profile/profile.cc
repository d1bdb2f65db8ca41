#include "profile/profile.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "symtab/symtab.h"
#include "translate/translate.h"

namespace {

constexpr int ROM_WORDS = 32768;

struct Function {
  std::string_view name;
  size_t words;
  size_t first;  // order of its first region, for equal sizes
};

// The labels by address; of labels at one address, the region belongs to
// the last in table order, since the others hold no word.
std::vector<const Symbol*> labels_by_address() {
  std::vector<const Symbol*> labels;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s))
    if (s->flags & SYM_CODE) labels.push_back(s);
  std::stable_sort(
      labels.begin(), labels.end(),
      [](const Symbol* a, const Symbol* b) { return a->value < b->value; });
  return labels;
}

std::string_view function_of(const std::string& label) {
  return std::string_view(label).substr(0, label.find('$'));
}

std::vector<Function> functions() {
  const std::vector<const Symbol*> labels = labels_by_address();
  const size_t size = code_size();
  std::vector<Function> found;
  std::unordered_map<std::string_view, size_t> index;
  const size_t start =
      labels.empty() ? size : std::min<size_t>(labels[0]->value, size);
  if (start > 0) found.push_back({"(start)", start, 0});
  for (size_t i = 0; i < labels.size(); ++i) {
    const size_t begin = std::min<size_t>(labels[i]->value, size);
    const size_t end = i + 1 < labels.size()
                           ? std::min<size_t>(labels[i + 1]->value, size)
                           : size;
    const std::string_view name = function_of(labels[i]->name);
    const auto known = index.emplace(name, found.size());
    if (known.second) found.push_back({name, 0, found.size()});
    found[known.first->second].words += end - begin;
  }
  return found;
}

double share(size_t words) {
  return 100.0 * words / ROM_WORDS;
}

}  // namespace

void print_rom_budget(long rows) {
  std::vector<Function> all = functions();
  std::sort(all.begin(), all.end(), [](const Function& a, const Function& b) {
    return a.words != b.words ? a.words > b.words : a.first < b.first;
  });
  const size_t shown =
      rows > 0 ? std::min(all.size(), static_cast<size_t>(rows)) : all.size();
  std::printf("ROM budget: %zu functions in %d words of ROM\n", all.size(),
              ROM_WORDS);
  std::printf("%9s %7s %7s  %s\n", "words", "share", "total", "function");
  size_t running = 0;
  for (size_t i = 0; i < shown; ++i) {
    running += all[i].words;
    std::printf("%9zu %6.1f%% %6.1f%%  %.*s\n", all[i].words,
                share(all[i].words), share(running),
                static_cast<int>(all[i].name.size()), all[i].name.data());
  }
  if (shown < all.size())
    std::printf("%9zu %6.1f%% %6.1f%%  (%zu more functions)\n",
                code_size() - running, share(code_size() - running),
                share(code_size()), all.size() - shown);
  const size_t size = code_size();
  if (size <= static_cast<size_t>(ROM_WORDS))
    std::printf(
        "total %zu words, %.1f%% of the ROM: the program fits, %zu "
        "words to spare\n",
        size, share(size), ROM_WORDS - size);
  else
    std::printf(
        "total %zu words, %.1f%% of the ROM: the program does not "
        "fit, %zu words too many\n",
        size, share(size), size - ROM_WORDS);
}

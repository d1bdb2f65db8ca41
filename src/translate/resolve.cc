#include "translate/translate.h"

#include "symtab/symtab.h"
#include "translate/translate_internal.h"

namespace {

// Data addresses 0 to 15 are the virtual registers.
constexpr int FIRST_VARIABLE_ADDRESS = 16;

int next_free = FIRST_VARIABLE_ADDRESS;

void make_variable(Symbol* symbol) {
  run_count(&run_counters()->variables);
  symbol->value = next_free++;
  symbol->flags = 0;
}

}  // namespace

void resolve_symbols() {
  next_free = FIRST_VARIABLE_ADDRESS;
  RunCounters* counters = run_counters();
  for (Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    run_count(&counters->symbols);
    const bool is_variable = s->value == NO_VALUE;
    if (is_variable) make_variable(s);
    for (const int* ref = symbol_first_reference(s); ref != nullptr;
         ref = symbol_next_reference(s, ref)) {
      if (is_variable) run_count(&counters->variable_refs);
      code_set(static_cast<size_t>(*ref), s->value);
    }
  }
}

int ram_next() {
  return next_free;
}

void resolve_reset() {
  next_free = FIRST_VARIABLE_ADDRESS;
}

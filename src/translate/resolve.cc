#include "translate/translate.h"

#include "machine/machine.h"
#include "translate/translate_internal.h"

namespace {

int next_free = FIRST_VARIABLE;

void make_variable(Symbol* symbol) {
  run_count(&run_counters()->variables);
  symbol->value = next_free++;
  symbol->kind = SYMBOL_VARIABLE;
}

// A forward reference names an address whose word waits for the value;
// with every use kept, the references also hold uses that already have it.
void patch_references(const Symbol* s, bool is_variable) {
  for (const int* ref = symbol_first_reference(s); ref != nullptr;
       ref = symbol_next_reference(s, ref)) {
    if (is_variable) run_count(&run_counters()->variable_refs);
    code_set(static_cast<size_t>(*ref), s->value);
  }
}

}  // namespace

void resolve_symbols() {
  next_free = FIRST_VARIABLE;
  RunCounters* counters = run_counters();
  for (Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    run_count(&counters->symbols);
    const bool is_variable = s->value == NO_VALUE;
    if (is_variable) make_variable(s);
    patch_references(s, is_variable);
  }
}

int ram_next() {
  return next_free;
}

void resolve_reset() {
  next_free = FIRST_VARIABLE;
}

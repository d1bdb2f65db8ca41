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

// What the pass left for resolution, in the order the pass did it: each
// label with its line and address, and each word that waits for a value,
// which the pass wrote as NO_VALUE and recorded among its symbol's
// references. A line holds one label or one word, so its line orders
// them.
void trace_pass() {
  const size_t first = pass_record().trace.size();
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (s->kind == SYMBOL_LABEL)
      record_trace(TRACE_LABEL, s->value, s->definition.line, s);
    for (const int* ref = symbol_first_reference(s); ref != nullptr;
         ref = symbol_next_reference(s, ref))
      if (code_words()[*ref] == NO_VALUE)
        record_trace(TRACE_FORWARD, *ref, word_line(size_t(*ref)), s);
  }
  record_trace_sort_from(first);
}

// A variable's address and the words its symbol fills, as resolution
// gives them.
void trace_resolution_of(const Symbol* s, bool is_variable) {
  if (is_variable) record_trace(TRACE_VARIABLE, s->value, 0, s);
  for (const int* ref = symbol_first_reference(s); ref != nullptr;
       ref = symbol_next_reference(s, ref))
    record_trace(TRACE_PATCH, *ref, word_line(size_t(*ref)), s);
}

// The one resolution, put whole into each of its two callers, so that the
// plain one is compiled with no trace in it and asks about none.
[[gnu::always_inline]] inline void resolve_each(bool traced) {
  next_free = FIRST_VARIABLE;
  RunCounters* counters = run_counters();
  for (Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    run_count(&counters->symbols);
    const bool is_variable = s->value == NO_VALUE;
    if (is_variable) make_variable(s);
    if (traced) trace_resolution_of(s, is_variable);
    patch_references(s, is_variable);
  }
}

}  // namespace

void resolve_symbols() {
  resolve_each(false);
}

// Kept cold and out of line, so that the plain run's caller is compiled
// as it is without it.
[[gnu::cold, gnu::noinline]] void resolve_symbols_traced() {
  trace_pass();
  resolve_each(true);
}

int ram_next() {
  return next_free;
}

void resolve_reset() {
  next_free = FIRST_VARIABLE;
}

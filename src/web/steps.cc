#include "web/web.h"

#include <string>

#include "common/json_allocator.h"
#include "core/core.h"
#include "machine/machine.h"
#include "symtab/symtab.h"
#include "translate/translate.h"

// The page shows the assembly one step at a time from this document: the
// run is the command line's, with its trace on, and the page only reads
// what the pass and resolution recorded of what they did.

namespace {

std::string document;

void put_name(JsonWriter* out, const Symbol* symbol) {
  out->Key("name");
  json_put_text(out, symbol->name);
}

void put_int(JsonWriter* out, const char* key, int64_t value) {
  out->Key(key);
  out->Int64(value);
}

// One entry per source line: null for a line without a word, else its
// address and its word as the pass left it, null for one that waits.
void write_lines(JsonWriter* out, const int* waiting) {
  out->Key("lines");
  out->StartArray();
  const int64_t lines = run_counters()->lines;
  WordLines cursor;
  size_t address = 0;
  int64_t next_word_line = code_size() > 0 ? word_lines_at(&cursor, 0) : 0;
  for (int64_t line = 1; line <= lines; ++line) {
    if (address >= code_size() || next_word_line != line) {
      out->Null();
      continue;
    }
    out->StartArray();
    out->Uint64(address);
    if (waiting[address])
      out->Null();
    else
      out->Int(code_words()[address]);
    out->EndArray();
    ++address;
    next_word_line =
        address < code_size() ? word_lines_at(&cursor, address) : 0;
  }
  out->EndArray();
}

// Each step with its line, as the trace holds it.
void write_pass_event(JsonWriter* out, const TraceEvent& e) {
  out->StartObject();
  out->Key("kind");
  out->String(e.kind == TRACE_LABEL ? "label" : "forward");
  put_int(out, "line", e.line);
  put_name(out, e.symbol);
  put_int(out, e.kind == TRACE_LABEL ? "value" : "address", e.address);
  out->EndObject();
}

void write_resolution_event(JsonWriter* out, const TraceEvent& e) {
  out->StartObject();
  out->Key("kind");
  if (e.kind == TRACE_VARIABLE) {
    out->String("variable");
    put_name(out, e.symbol);
    put_int(out, "value", e.address);
  } else {
    out->String("patch");
    put_name(out, e.symbol);
    put_int(out, "address", e.address);
    put_int(out, "line", e.line);
    put_int(out, "value", e.symbol->value);
  }
  out->EndObject();
}

// The pass's steps come first in the trace, resolution's after them.
void write_events(JsonWriter* out) {
  const std::vector<TraceEvent>& trace = pass_record().trace;
  out->Key("pass");
  out->StartArray();
  size_t i = 0;
  for (; i < trace.size() && trace[i].kind <= TRACE_FORWARD; ++i)
    write_pass_event(out, trace[i]);
  out->EndArray();
  out->Key("resolution");
  out->StartArray();
  for (; i < trace.size(); ++i)
    write_resolution_event(out, trace[i]);
  out->EndArray();
}

// The table as it stands before the first line: the platform's names.
void write_predefined(JsonWriter* out) {
  out->Key("predefined");
  out->StartArray();
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (s->kind != SYMBOL_PREDEFINED) continue;
    out->StartArray();
    json_put_text(out, s->name);
    out->Int(s->value);
    out->EndArray();
  }
  out->EndArray();
}

void write_errors(JsonWriter* out) {
  out->Key("errors");
  out->StartArray();
  for (const Diagnostic& d : analysis_diagnostics())
    if (diagnostic_severity(d.code) == SEVERITY_ERROR) out->Int64(d.line);
  out->EndArray();
}

void write_document() {
  std::vector<int> waiting(code_size() + 1, 0);
  for (const TraceEvent& e : pass_record().trace)
    if (e.kind == TRACE_FORWARD) waiting[static_cast<size_t>(e.address)] = 1;
  JsonBuffer buffer;
  JsonWriter out(buffer);
  out.StartObject();
  out.Key("assembled");
  out.Bool(!analysis_failed());
  write_errors(&out);
  put_int(&out, "code_size", static_cast<int64_t>(code_size()));
  put_int(&out, "data_size", ram_next());
  put_int(&out, "first_variable", FIRST_VARIABLE);
  write_predefined(&out);
  write_lines(&out, waiting.data());
  write_events(&out);
  out.EndObject();
  document.assign(buffer.GetString(), buffer.GetSize());
}

}  // namespace

int tolvar_steps(const char* text, int size) {
  AnalysisOptions options{};
  options.trace = true;
  analyse(SourceText{text, static_cast<size_t>(size)}, options);
  write_document();
  const int status = analysis_failed() ? 255 : 0;
  analysis_reset();
  return status;
}

const char* tolvar_steps_output() {
  return document.c_str();
}

int tolvar_steps_output_size() {
  return static_cast<int>(document.size());
}

#include "core/core.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/core_internal.h"
#include "symtab/symtab.h"
#include "translate/translate.h"
#include "warnings/warnings.h"

namespace {

SourceBytes held_bytes;  // a file's, read here
SourceText source = {"", 0};
std::vector<Diagnostic> diagnostics;
std::vector<std::string> io_texts;
bool truncated = false;
bool failed = false;

// Warnings on a line that has an error are left out: the line was not
// what its author meant, so what it seems to say is not worth a word.
void drop_warnings_on_error_lines(std::vector<Diagnostic>* warnings,
                                  const std::vector<Diagnostic>& errors) {
  size_t next_error = 0;
  auto on_error_line = [&](const Diagnostic& w) {
    while (next_error < errors.size() && errors[next_error].line < w.line)
      ++next_error;
    return next_error < errors.size() && errors[next_error].line == w.line;
  };
  warnings->erase(
      std::remove_if(warnings->begin(), warnings->end(), on_error_line),
      warnings->end());
}

// One error per line, in line order; each warning among them by its line,
// merged in place.
void merge_warnings(const std::vector<Diagnostic>& warnings) {
  const size_t errors = diagnostics.size();
  diagnostics.insert(diagnostics.end(), warnings.begin(), warnings.end());
  std::inplace_merge(diagnostics.begin(), diagnostics.begin() + errors,
                     diagnostics.end(), diagnostic_before);
}

// Under a limit of N, the run ends where the error past the N-th would
// be reported; a limit of 1 is the first error alone, as a run that ends
// at its first error has nothing else to say.
void cut_at_limit(size_t limit) {
  if (limit == 0) return;
  size_t errors_seen = 0;
  for (size_t i = 0; i < diagnostics.size(); ++i) {
    if (diagnostic_severity(diagnostics[i].code) != SEVERITY_ERROR) continue;
    if (++errors_seen <= limit) continue;
    diagnostics.resize(i);
    truncated = true;
    return;
  }
}

void find_warnings(bool columns, std::vector<Diagnostic>* warnings) {
  warnings_find(source, columns, warnings);
  // Found in line order; only findings on one line may want their columns
  // put in order.
  if (columns &&
      !std::is_sorted(warnings->begin(), warnings->end(), diagnostic_before))
    std::stable_sort(warnings->begin(), warnings->end(), diagnostic_before);
}

// After a reset: the passes over text, and what is reported of them.
void run_analysis(SourceText text, const AnalysisOptions& options) {
  source = text;
  symtab_init();
  PassOptions pass{};
  pass.max_errors = options.max_errors;
  pass.record =
      options.record || options.warn || options.use_places || options.trace;
  pass.every_use = options.every_use;
  pass.use_places = options.use_places;
  assemble_pass(source, pass);
  if (options.trace)
    resolve_symbols_traced();
  else
    resolve_symbols();
  pass_take_errors(&diagnostics);
  failed = !diagnostics.empty();
  std::vector<Diagnostic> warnings;
  if (options.warn && !(failed && options.max_errors == 1))
    find_warnings(options.columns || options.use_places, &warnings);
  drop_warnings_on_error_lines(&warnings, diagnostics);
  merge_warnings(warnings);
  cut_at_limit(options.max_errors);
}

// A failure without a place, whose message is its text.
void add_text(DiagnosticCode code, std::string text) {
  Diagnostic d = diagnostic_at(code, 0, 0, 0);
  d.hint.text = io_texts.size();
  io_texts.push_back(std::move(text));
  diagnostics.push_back(d);
  failed = true;
}

}  // namespace

void analysis_reset() {
  held_bytes = SourceBytes{};
  source = SourceText{"", 0};
  symtab_reset();
  translate_reset();
  diagnostics.clear();
  diagnostics.shrink_to_fit();
  io_texts.clear();
  truncated = false;
  failed = false;
}

void analyse(SourceText text, const AnalysisOptions& options) {
  analysis_reset();
  run_analysis(text, options);
}

void analyse_file(FILE* file, const AnalysisOptions& options) {
  analysis_reset();
  const int error = source_read(file, &held_bytes);
  if (error == 0) {
    run_analysis(source_text(held_bytes), options);
    return;
  }
  held_bytes = SourceBytes{};
  analysis_add_io(std::string("I/O error on input file: ") +
                  std::strerror(error));
}

SourceText analysis_source() {
  return source;
}

const std::vector<Diagnostic>& analysis_diagnostics() {
  return diagnostics;
}

bool analysis_truncated() {
  return truncated;
}

bool analysis_failed() {
  return failed;
}

void analysis_add_io(std::string text) {
  add_text(CODE_IO, std::move(text));
}

void analysis_add_usage(std::string text) {
  add_text(CODE_USAGE, std::move(text));
}

void analysis_add_werror() {
  diagnostics.push_back(diagnostic_at(CODE_WERROR, 0, 0, 0));
  failed = true;
}

const std::string& analysis_io_text(size_t index) {
  return io_texts[index];
}

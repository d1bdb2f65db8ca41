#include "driver/driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/text.h"
#include "core/core.h"

namespace {

constexpr int FAILURE_STATUS = -1;

DiagnosticStyle style = DIAGNOSTICS_CLASSIC;
std::string source_name;
size_t error_limit = 1;
OutputFile standard_out;
std::string one_message;  // kept, so that a million messages take no more

// A column counts a UTF-8 sequence as one character where the caret is
// placed, and a control as wide as its escape in the echo; a tab stays a
// tab, so that the caret lines up with the echo however wide tabs are
// shown.
void append_caret(std::string* out, std::string_view text, int64_t column) {
  const size_t before =
      std::min(text.size(), static_cast<size_t>(column > 0 ? column - 1 : 0));
  for (size_t i = 0; i < before;) {
    if (text[i] == '\t') {
      *out += '\t';
      i += 1;
      continue;
    }
    size_t step;
    const size_t control = control_sequence(text.substr(i), &step);
    if (control > 0) {
      out->append(escape_controls(text.substr(i, control)).size(), ' ');
      i += control;
      continue;
    }
    *out += ' ';
    i += step;
  }
  for (int64_t i = static_cast<int64_t>(before) + 1; i < column; ++i)
    *out += ' ';
  out->append("^\n");
}

// The line as read and a caret under the column, behind a gutter as
// compilers draw it, so that no echoed text reads as a location.
void append_echo(std::string* out, int64_t line, std::string_view text,
                 int64_t column) {
  std::string number = std::to_string(line);
  const size_t width = std::max<size_t>(number.size(), 4);
  out->append(" " + std::string(width - number.size(), ' ') + number + " | ");
  append_controls_escaped(out, text);
  *out += '\n';
  if (column <= 0) return;
  out->append(" " + std::string(width, ' ') + " | ");
  append_caret(out, text, column);
}

// Classic: "Line N: " and, for a warning, "warning: ". Gnu:
// FILE:LINE:COLUMN: and the kind, as compilers print them for editors.
void append_head(std::string* out, const Diagnostic& d, bool warning) {
  if (style == DIAGNOSTICS_CLASSIC) {
    out->append("Line ");
    append_number(out, d.line);
    out->append(warning ? ": warning: " : ": ");
    return;
  }
  append_controls_escaped(out, source_name);
  *out += ':';
  append_number(out, d.line);
  *out += ':';
  if (d.column > 0) {
    append_number(out, d.column);
    *out += ':';
  }
  out->append(warning ? " warning: " : " error: ");
}

// A classic warning quotes the source as it is but for its controls,
// which are escaped so that none reaches a terminal; a classic error keeps
// the run's historical text.
void append_warning_message(std::string* out, const Diagnostic& d,
                            std::string_view line) {
  one_message.clear();
  append_diagnostic_message(&one_message, d, line, false);
  append_controls_escaped(out, one_message);
}

// Errors in the classic form offer nothing: that is the run's historical
// text.
void append_placed(std::string* out, const Diagnostic& d,
                   std::string_view line) {
  const bool gnu = style == DIAGNOSTICS_GNU;
  const bool warning = diagnostic_severity(d.code) == SEVERITY_WARNING;
  append_head(out, d, warning);
  if (warning && !gnu)
    append_warning_message(out, d, line);
  else
    append_diagnostic_message(out, d, line, gnu);
  const std::string suggestion =
      warning || gnu ? diagnostic_suggestion(d, gnu) : std::string();
  if (suggestion.empty()) {
    out->append(".\n");
  } else {
    out->append("; did you mean ");
    out->append(suggestion);
    out->append("?\n");
  }
  if (gnu) append_echo(out, d.line, line, d.column);
}

// A failure without a place; in the gnu form it begins as a tool's own
// message does.
void append_unplaced(std::string* out, const Diagnostic& d) {
  if (style == DIAGNOSTICS_GNU || d.code == CODE_WERROR)
    out->append("tolvar: error: ");
  append_diagnostic_message(out, d, {}, false);
  *out += '\n';
}

// Messages come after everything written to standard output before them.
// Whether they reached standard error is not known to anyone else: it is
// returned for the one form that is a document, not a message.
bool put_messages(const std::string& text) {
  output_flush(&standard_out);
  std::fflush(stdout);
  return std::fwrite(text.data(), 1, text.size(), stderr) == text.size() &&
         std::fflush(stderr) == 0;
}

[[noreturn]] void end_failed() {
  std::exit(FAILURE_STATUS);
}

}  // namespace

OutputFile* standard_output() {
  if (!output_is_open(&standard_out)) output_open_stream(&standard_out, stdout);
  return &standard_out;
}

void messages_begin(DiagnosticStyle chosen, const char* name,
                    size_t max_errors) {
  style = chosen;
  source_name = name;
  error_limit = max_errors;
}

// The messages go out in large writes as they are made, so that a
// million of them are never held at once.
void messages_show() {
  if (style == DIAGNOSTICS_JSON) return;
  constexpr size_t BLOCK = 1 << 16;
  const std::vector<Diagnostic>& all = analysis_diagnostics();
  std::string text;
  text.reserve(BLOCK + 1024);
  Parser lines;
  parser_open(&lines, analysis_source());
  // A warning's message needs no line; only the gnu form echoes it.
  for (const Diagnostic& d : all) {
    if (d.line == 0) continue;
    const bool needed = style == DIAGNOSTICS_GNU ||
                        diagnostic_severity(d.code) == SEVERITY_ERROR;
    const bool read = needed && parser_read_to(&lines, d.line);
    append_placed(&text, d, read ? parser_line_text(&lines) : "");
    if (text.size() < BLOCK) continue;
    put_messages(text);
    text.clear();
  }
  // The default limit is the run's historical one message.
  if (analysis_truncated() && error_limit != 1)
    append_format(&text, "tolvar: stopping after %zu errors.\n", error_limit);
  for (const Diagnostic& d : all)
    if (d.line == 0) append_unplaced(&text, d);
  if (!text.empty()) put_messages(text);
}

// The document goes to standard error as it is written; whether all of
// it got there is returned.
bool put_document() {
  output_flush(&standard_out);
  std::fflush(stdout);
  OutputFile out;
  output_open_stream(&out, stderr);
  diagnostics_write_json(&out, source_name.c_str());
  return output_close(&out) == 0;
}

// A document that could not be written leaves its reader nothing to read:
// the run fails, though there is nowhere left to say so.
void messages_finish() {
  if (style == DIAGNOSTICS_JSON && !put_document()) end_failed();
}

// No source was read: the document names none.
void messages_usage_document(const std::string& problem) {
  const std::string prefix = "tolvar: ";
  const bool prefixed = problem.compare(0, prefix.size(), prefix) == 0;
  analysis_add_usage(prefixed ? problem.substr(prefix.size()) : problem);
  source_name.clear();
  put_document();
}

void run_fail(const char* fmt, ...) {
  std::string message;
  va_list args;
  va_start(args, fmt);
  append_vformat(&message, fmt, args);
  va_end(args);
  if (style == DIAGNOSTICS_JSON) {
    analysis_add_io(message);
    put_document();
    end_failed();
  }
  if (style == DIAGNOSTICS_GNU) message = "tolvar: error: " + message;
  put_messages(escape_controls(message) + "\n");
  end_failed();
}

void run_fail_unsaid() {
  end_failed();
}

void run_fail_after_messages() {
  if (style == DIAGNOSTICS_JSON) put_document();
  output_flush(&standard_out);
  std::fflush(stdout);
  end_failed();
}

void finish_standard_output() {
  OutputFile* out = standard_output();
  const int error = output_close(out);
  if (error == 0) return;
  errno = error;
  run_fail("Could not write standard output: %s", std::strerror(error));
}

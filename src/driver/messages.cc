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
    append_shown_diagnostic(&text, d, read ? parser_line_text(&lines) : "",
                            style == DIAGNOSTICS_GNU, source_name);
    if (text.size() < BLOCK) continue;
    put_messages(text);
    text.clear();
  }
  // The default limit is the run's historical one message.
  if (analysis_truncated() && error_limit != 1)
    append_format(&text, "tolvar: stopping after %zu errors.\n", error_limit);
  for (const Diagnostic& d : all)
    if (d.line == 0) append_shown_unplaced(&text, d, style == DIAGNOSTICS_GNU);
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
  put_messages(message + "\n");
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

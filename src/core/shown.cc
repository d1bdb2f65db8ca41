#include "core/core.h"

#include <algorithm>
#include <string>

#include "common/text.h"

namespace {

// A column counts a UTF-8 sequence as one character where the caret is
// placed; a tab stays a tab, so that the caret lines up with the echo
// however wide tabs are shown.
void append_caret(std::string* out, std::string_view text, int64_t column) {
  const size_t before =
      std::min(text.size(), static_cast<size_t>(column > 0 ? column - 1 : 0));
  for (size_t i = 0; i < before;) {
    if (text[i] == '\t') {
      *out += '\t';
      i += 1;
      continue;
    }
    *out += ' ';
    const size_t length = utf8_sequence(text.substr(i));
    i += length > 0 ? length : 1;
  }
  for (int64_t i = static_cast<int64_t>(before) + 1; i < column; ++i)
    *out += ' ';
  out->append("^\n");
}

// Classic: "Line N: " and, for a warning, "warning: ". Gnu:
// FILE:LINE:COLUMN: and the kind, as compilers print them for editors.
void append_head(std::string* out, const Diagnostic& d, bool warning, bool gnu,
                 std::string_view source_name) {
  if (!gnu) {
    out->append("Line ");
    append_number(out, d.line);
    out->append(warning ? ": warning: " : ": ");
    return;
  }
  out->append(source_name);
  *out += ':';
  append_number(out, d.line);
  *out += ':';
  if (d.column > 0) {
    append_number(out, d.column);
    *out += ':';
  }
  out->append(warning ? " warning: " : " error: ");
}

}  // namespace

// The line as read and a caret under the column, behind a gutter as
// compilers draw it, so that no echoed text reads as a location.
void append_source_echo(std::string* out, int64_t line, std::string_view text,
                        int64_t column) {
  std::string number = std::to_string(line);
  const size_t width = std::max<size_t>(number.size(), 4);
  out->append(" " + std::string(width - number.size(), ' ') + number + " | ");
  out->append(text);
  *out += '\n';
  if (column <= 0) return;
  out->append(" " + std::string(width, ' ') + " | ");
  append_caret(out, text, column);
}

// Errors in the classic form offer nothing: that is the run's historical
// text.
void append_shown_diagnostic(std::string* out, const Diagnostic& d,
                             std::string_view line, bool gnu,
                             std::string_view source_name) {
  const bool warning = diagnostic_severity(d.code) == SEVERITY_WARNING;
  append_head(out, d, warning, gnu, source_name);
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
  if (gnu) append_source_echo(out, d.line, line, d.column);
}

// A failure without a place; in the gnu form it begins as a tool's own
// message does.
void append_shown_unplaced(std::string* out, const Diagnostic& d, bool gnu) {
  if (gnu || d.code == CODE_WERROR) out->append("tolvar: error: ");
  append_diagnostic_message(out, d, {}, false);
  *out += '\n';
}

#include "common/diagnostic.h"

#include <charconv>
#include <cstdio>

#include "common/fatal.h"
#include "common/text.h"

namespace {

DiagnosticStyle style = DIAGNOSTICS_CLASSIC;
std::string source_name;

// The caret sits under the column; a tab before it stays a tab, so that
// the caret lines up with the echoed line however wide tabs are shown.
void append_caret_line(std::string* out, std::string_view text,
                       int64_t column) {
  for (int64_t i = 0; i + 1 < column; ++i) {
    const bool tab = i < static_cast<int64_t>(text.size()) && text[i] == '\t';
    *out += tab ? '\t' : ' ';
  }
  out->append("^\n");
}

}  // namespace

void diagnostics_begin(DiagnosticStyle chosen, const char* name) {
  style = chosen;
  source_name = name;
}

DiagnosticStyle diagnostics_style() {
  return style;
}

void append_number(std::string* out, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out->append(digits, static_cast<size_t>(end - digits));
}

std::string quoted(std::string_view text) {
  std::string out;
  append_quoted(&out, text);
  return out;
}

void append_quoted(std::string* out, std::string_view text) {
  *out += '"';
  if (style == DIAGNOSTICS_GNU)
    out->append(escape_bytes(text));
  else
    out->append(text);
  *out += '"';
}

// Classic: "Line N: " and, for a warning, "warning: ". Gnu: FILE:LINE:COLUMN:
// and the kind, as compilers print them for editors to read.
void append_message_head(std::string* out, const SourcePlace& place,
                         bool warning) {
  if (style == DIAGNOSTICS_CLASSIC) {
    out->append("Line ");
    append_number(out, place.line);
    out->append(warning ? ": warning: " : ": ");
    return;
  }
  out->append(source_name);
  *out += ':';
  append_number(out, place.line);
  *out += ':';
  if (place.column > 0) {
    append_number(out, place.column);
    *out += ':';
  }
  out->append(warning ? " warning: " : " error: ");
}

// The suggestion as "; did you mean ...?", then in the gnu form the line as
// read and the caret under the column.
void append_message_tail(std::string* out, const SourcePlace& place,
                         std::string_view suggestion) {
  if (suggestion.empty()) {
    *out += '.';
  } else {
    out->append("; did you mean ");
    out->append(suggestion);
    *out += '?';
  }
  *out += '\n';
  if (style == DIAGNOSTICS_CLASSIC || !place.has_text) return;
  out->append(place.text);
  *out += '\n';
  if (place.column > 0) append_caret_line(out, place.text, place.column);
}

void source_error(const SourcePlace& place, std::string_view message,
                  std::string_view suggestion) {
  std::string text;
  append_message_head(&text, place, false);
  text.append(message);
  // The classic form is the historical text, which offers nothing.
  append_message_tail(
      &text, place, style == DIAGNOSTICS_GNU ? suggestion : std::string_view());
  fatal_message(text.c_str());
}

void put_messages(const std::string& text) {
  flush_before_message();
  std::fwrite(text.data(), 1, text.size(), stderr);
}

#ifndef COMMON_DIAGNOSTIC_H_
#define COMMON_DIAGNOSTIC_H_

// Every message about the source has one formatter: a message carries its
// place (line, column, the line's text), and the classic and the gnu forms
// are two renderings of it.

#include <cstdint>
#include <string>
#include <string_view>

enum DiagnosticStyle {
  DIAGNOSTICS_CLASSIC = 0,  // "Line N: message"
  DIAGNOSTICS_GNU = 1,      // "FILE:LINE:COLUMN: error: message", echo, caret
};

// Chooses the rendering for the rest of the run; source_name is the name
// as given, for the gnu form.
void diagnostics_begin(DiagnosticStyle style, const char* source_name);

DiagnosticStyle diagnostics_style();

// Where in the source a message points.
struct SourcePlace {
  int64_t line;           // 1-based
  int64_t column;         // 1-based byte column; 0 when not known
  std::string_view text;  // the line as read
  bool has_text;          // false when the line could not be read again
};

// A text as messages quote it: in double quotes, its bytes as they are in
// the classic form, with escapes for unprintable bytes in the gnu form.
std::string quoted(std::string_view text);

// Prints the message for place and ends the process with status 255. A
// suggestion ("\"M+1\"") is shown in the gnu form only: the classic form is
// the run's historical text.
[[noreturn]] void source_error(const SourcePlace& place,
                               std::string_view message,
                               std::string_view suggestion = {});

// quoted(text), appended to out.
void append_quoted(std::string* out, std::string_view text);

// A decimal number, appended to out.
void append_number(std::string* out, int64_t value);

// A message is its head, its text and its tail, appended to out in turn,
// so that a message can be put together in place. The head: "Line N: " (a
// warning adds "warning: "), or FILE:LINE:COLUMN: and the kind. The tail:
// the suggestion as "; did you mean ...?" (else "."), and in the gnu form
// the line as read and a caret under the column.
void append_message_head(std::string* out, const SourcePlace& place,
                         bool warning);
void append_message_tail(std::string* out, const SourcePlace& place,
                         std::string_view suggestion);

// Writes messages to standard error, after what the run wrote before them.
void put_messages(const std::string& text);

#endif  // COMMON_DIAGNOSTIC_H_

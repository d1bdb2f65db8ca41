#ifndef DIAGNOSTICS_DIAGNOSTICS_H_
#define DIAGNOSTICS_DIAGNOSTICS_H_

// What is said about a source, as records: an error or a warning, where it
// is and what it is about. A record is small; its message is made only
// when it is shown, from the record, the source line and the finished run.

#include <cstddef>
#include <cstdint>

enum Severity { SEVERITY_ERROR = 0, SEVERITY_WARNING = 1 };

// ORDER CODE: diagnostics.cc holds a row for each, in this order.
enum DiagnosticCode : uint8_t {
  // Source errors; each points at the field it is about.
  CODE_MISSING_ARGUMENT,  // the empty argument after '@'
  CODE_INVALID_NUMBER,    // the argument after '@'
  CODE_INVALID_SYMBOL,    // the argument after '@'
  CODE_DUPLICATE_LABEL,   // the name inside the parentheses
  CODE_UNKNOWN_DEST,      // the field; hint.mnemonic: a fix, or nullptr
  CODE_UNKNOWN_COMP,
  CODE_UNKNOWN_JUMP,
  // Warnings: what assembles, but is most likely a mistake.
  CODE_MISSPELT_LABEL,    // the name after '@'; hint.symbol: the label meant
  CODE_CASE_SLIP,         // the name after '@'; hint.symbol: the name meant
  CODE_BIT_15,            // the name after '@'
  CODE_ROM_OVERFLOW,      // the instruction at ROM address 32768
  CODE_SCREEN_VARIABLE,   // the name after '@' of the first variable there
  CODE_UNNAMEABLE_LABEL,  // the name inside the parentheses
  CODE_TEXT_AFTER_LABEL,  // the text after ')'
  CODE_UNCLOSED_LABEL,    // the name after '('
  // Without a place in the source.
  CODE_WERROR,  // the run fails because it warned
  CODE_IO,      // a file that cannot be opened, read or written; hint.text
  CODE_USAGE,   // a command line that cannot be run; hint.text
  CODE_COUNT,
};

// A record. line is 0 for a record without a place. Columns are 1-based
// byte columns of the line as read, the range [column, column + length).
struct Diagnostic {
  int64_t line;
  int64_t column;
  uint32_t length;
  DiagnosticCode code;
  union {
    const char* mnemonic;
    size_t text;  // an index the record's owner gives meaning to
  } hint;
};

Severity diagnostic_severity(DiagnosticCode code);

// The stable name tools read ("unknown-comp").
const char* diagnostic_code_name(DiagnosticCode code);

// A record about the range [column, end_column) of a line.
Diagnostic diagnostic_at(DiagnosticCode code, int64_t line, int64_t column,
                         int64_t end_column);

// Source order: by line, then by column; records without a place last.
bool diagnostic_before(const Diagnostic& a, const Diagnostic& b);

#endif  // DIAGNOSTICS_DIAGNOSTICS_H_

/*
 * Gives the severity and stable name of a diagnostic code, builds records for a range of a source
 * line, and orders two records for sorting. Both lookups index one constant table by the code's
 * value without a bounds check, so CODE_COUNT itself must not be passed.
 */
#include "diagnostics/diagnostics.h"

#include <cstdint>
#include <iterator>

namespace {

struct CodeRow {
  const char* name;
  Severity severity;
};

constexpr CodeRow CODES[] = {
    {"missing-argument", SEVERITY_ERROR},
    {"invalid-number", SEVERITY_ERROR},
    {"invalid-symbol", SEVERITY_ERROR},
    {"duplicate-label", SEVERITY_ERROR},
    {"unknown-dest", SEVERITY_ERROR},
    {"unknown-comp", SEVERITY_ERROR},
    {"unknown-jump", SEVERITY_ERROR},
    {"misspelt-label", SEVERITY_WARNING},
    {"case-slip", SEVERITY_WARNING},
    {"bit-15", SEVERITY_WARNING},
    {"rom-overflow", SEVERITY_WARNING},
    {"screen-variable", SEVERITY_WARNING},
    {"unnameable-label", SEVERITY_WARNING},
    {"text-after-label", SEVERITY_WARNING},
    {"unclosed-label", SEVERITY_WARNING},
    {"werror", SEVERITY_ERROR},
    {"io", SEVERITY_ERROR},
    {"usage", SEVERITY_ERROR},
};
// Only the number of rows is checked here; two swapped rows still compile and exchange their names
// and severities.
static_assert(std::size(CODES) == CODE_COUNT, "a row for every code");

}  // namespace

Severity diagnostic_severity(DiagnosticCode code) {
  return CODES[code].severity;
}

const char* diagnostic_code_name(DiagnosticCode code) {
  return CODES[code].name;
}

// A range wider than 4 GiB is held as the widest a record holds.
Diagnostic diagnostic_at(DiagnosticCode code, int64_t line, int64_t column,
                         int64_t end_column) {
  Diagnostic d{};
  d.line = line;
  d.column = column;
  // An empty or reversed range gets length 0: columns 5 to 9 give 4, 5 to 3 give 0.
  const int64_t length = end_column > column ? end_column - column : 0;
  d.length =
      length > INT64_C(0xFFFFFFFF) ? UINT32_MAX : static_cast<uint32_t>(length);
  d.code = code;
  d.hint.mnemonic = nullptr;
  return d;
}

bool diagnostic_before(const Diagnostic& a, const Diagnostic& b) {
  const bool a_placed = a.line > 0;
  const bool b_placed = b.line > 0;
  if (a_placed != b_placed) return a_placed;
  if (a.line != b.line) return a.line < b.line;
  return a.column < b.column;
}

#include "lsp/server.h"

#include "common/text.h"
#include "core/core.h"
#include "translate/translate.h"

namespace {

bool renameable(const Symbol* symbol) {
  return symbol != nullptr &&
         (symbol->kind == SYMBOL_LABEL || symbol->kind == SYMBOL_VARIABLE);
}

// Why a new name cannot be given; empty when it can.
std::string refusal(const std::string& name) {
  if (name.empty() || is_number_argument(name) || !is_valid_symbol_name(name))
    return "\"" + name + "\" is not a valid symbol name";
  const Symbol* taken = symtab_find(name);
  if (taken == nullptr) return {};
  const char* what = taken->kind == SYMBOL_LABEL      ? "a label"
                     : taken->kind == SYMBOL_VARIABLE ? "a variable"
                                                      : "a predefined symbol";
  return "\"" + name + "\" is already the name of " + what;
}

// Each label line of the name, the first definition and any other.
std::vector<SourcePlace> label_lines(const Document& document,
                                     std::string_view name) {
  std::vector<SourcePlace> places;
  Parser parser;
  parser_open(&parser, source_text(document.text));
  while (parser_advance(&parser)) {
    if (parser_line_kind(&parser) != LINE_LABEL ||
        parser_symbol(&parser) != name)
      continue;
    SourcePlace place{parser_line_number(&parser), 0, 0};
    parser_field_range(&parser, parser_symbol(&parser), &place.column,
                       &place.end_column);
    places.push_back(place);
  }
  return places;
}

// An editor ends a line at a lone CR, which the assembler keeps inside
// its line: in a message it is shown as an escape, and said to be one.
void show_lone_cr(std::string* message) {
  if (message->find('\r') == std::string::npos) return;
  std::string shown;
  for (char c : *message)
    shown += c == '\r' ? std::string("\\r") : std::string(1, c);
  *message = shown +
             " (\\r is a carriage return inside the line, which "
             "does not end it)";
}

// The message with its hint, as the gnu form writes them.
std::string client_message(const Diagnostic& d, std::string_view line) {
  std::string message = diagnostic_message(d, line, false);
  const std::string suggestion = diagnostic_suggestion(d, false);
  if (!suggestion.empty()) message += "; did you mean " + suggestion + "?";
  show_lone_cr(&message);
  return message;
}

ClientDiagnostic client_diagnostic(const Server& server,
                                   const Document& document,
                                   const Diagnostic& d) {
  const std::string_view line = document_asm_text(document, d.line);
  ClientDiagnostic shown;
  shown.range = server_range(
      server, document,
      SourcePlace{d.line, d.column, d.column + static_cast<int64_t>(d.length)});
  shown.error = diagnostic_severity(d.code) == SEVERITY_ERROR;
  shown.code = diagnostic_code_name(d.code);
  shown.message = client_message(d, line);
  shown.has_related = server.client.related_information;
  if (!shown.has_related) return shown;
  for (const RelatedPlace& r : diagnostic_related(d, line))
    shown.related.push_back(
        RelatedMessage{server_range(server, document, r.place), r.message});
  return shown;
}

// Whether two byte ranges meet: a cursor at a record's end is on it.
bool meets(size_t start, size_t end, size_t from, size_t to) {
  return start <= to && from <= end;
}

}  // namespace

std::vector<ClientDiagnostic> server_diagnostics(Server* server,
                                                 Document* document) {
  server_analyse(server, document, false);
  std::vector<ClientDiagnostic> shown;
  shown.reserve(analysis_diagnostics().size());
  for (const Diagnostic& d : analysis_diagnostics())
    if (d.line != 0) shown.push_back(client_diagnostic(*server, *document, d));
  return shown;
}

RenameTarget server_prepare_rename(Server* server, DocumentPlace at) {
  const Target target = target_at(*at.document, at.offset);
  if (!renameable(target.symbol)) return RenameTarget{false, {}, {}};
  return RenameTarget{true, server_range(*server, *at.document, target.place),
                      std::string(target.symbol->name)};
}

// Every use, and for a label every line that defines it.
bool server_rename(Server* server, DocumentPlace at, const std::string& name,
                   std::vector<TextEdit>* edits, std::string* why) {
  const Target target = target_at(*at.document, at.offset);
  if (!renameable(target.symbol)) {
    *why = "only a label or a variable can be renamed";
    return false;
  }
  *why = refusal(name);
  if (!why->empty()) return false;
  if (target.symbol->kind == SYMBOL_LABEL)
    for (const SourcePlace& place :
         label_lines(*at.document, target.symbol->name))
      edits->push_back({server_range(*server, *at.document, place), name});
  for (const SourcePlace& place : uses_of(target.symbol))
    edits->push_back({server_range(*server, *at.document, place), name});
  return true;
}

// A quick fix for each record with a known mend that meets the range.
std::vector<Fix> server_fixes(Server* server, Document* document, Range range) {
  const size_t first =
      document_offset(*document, range.start, server->encoding);
  const size_t last = document_offset(*document, range.end, server->encoding);
  std::vector<Fix> fixes;
  for (const Diagnostic& d : analysis_diagnostics()) {
    std::string replacement;
    if (d.line == 0 || !diagnostic_replacement(d, &replacement)) continue;
    const size_t at = document_place(*document, d.line, d.column);
    if (!meets(at, at + d.length, first, last)) continue;
    Fix fix;
    fix.title = "Replace with \"" + replacement + "\"";
    fix.diagnostic = client_diagnostic(*server, *document, d);
    fix.edit = TextEdit{fix.diagnostic.range, replacement};
    fixes.push_back(fix);
  }
  return fixes;
}

/*
 * Keeps the open documents and answers questions about places in them. The core holds the analysis
 * of one document at a time, and its symbols and recorded uses are reached without naming a
 * document. So a request first gets its document through the lookup that analyses it, asking for
 * uses where it needs them, and then resolves the offset to a target and that target to ranges.
 * Opening, changing or closing a document forgets its analysis, so the next request makes a new
 * one.
 */
#include "lsp/server.h"

#include "common/pages.h"
#include "core/core.h"
#include "translate/translate.h"

namespace {

// An editor is told every error and every warning, at their columns.
AnalysisOptions editor_analysis(bool uses) {
  // Errors and warnings are recorded in both modes; only the places of uses depend on the caller.
  AnalysisOptions options{};
  options.warn = true;
  options.max_errors = 0;
  options.record = true;
  options.use_places = uses;
  options.columns = true;
  return options;
}

// Only the address is compared, so other documents keep their analysis.
void forget_analysis(Server* server, const Document* document) {
  if (server->analysed == document) server->analysed = nullptr;
}

// The size the document would have after the change, which may be past
// what a size_t holds only in a change no client sends.
size_t size_after(const Document& document, size_t start, size_t end,
                  size_t added) {
  // Needs start <= end <= the text's size, or the subtraction wraps. With 1000 bytes, replacing 10
  // to 30 by 5 bytes gives 985.
  return document.text.size() - (end - start) + added;
}

// Both ends count, so a cursor just behind a name is still on it: from 5 to 8, column 8 is
// accepted.
bool on_place(int64_t column, int64_t start, int64_t end) {
  return column >= start && column <= end;
}

// A label's definition is its name in its line; a variable's, its first
// use. Other names have none.
const SourcePlace* definition_of(const Symbol* symbol) {
  if (symbol == nullptr || symbol->definition.line == 0) return nullptr;
  if (symbol->kind != SYMBOL_LABEL && symbol->kind != SYMBOL_VARIABLE)
    return nullptr;
  return &symbol->definition;
}

}  // namespace

void server_open(Server* server, const DocumentOpened& opened) {
  Document& document = server->documents[opened.uri];
  // A document opened again keeps its address in the map, so without this the old analysis would
  // pass for that of the new text.
  forget_analysis(server, &document);
  document.text.clear();
  reserve_populated(&document.text, opened.text.size());
  document.text.assign(opened.text.data(), opened.text.size());
  document.version = opened.version;
  // Opening is what brings a refused document back, as its text is the editor's again.
  document.too_large = false;
  document_index(&document);
  document.dirty = true;
}

void server_change(Server* server, const DocumentChanged& changed,
                   std::string* refused) {
  const auto found = server->documents.find(changed.uri);
  if (found == server->documents.end() || found->second.too_large) return;
  Document& document = found->second;
  forget_analysis(server, &document);
  // Each range refers to the text as the changes before it left it, so offsets are worked out one
  // change at a time and the order must be kept.
  for (const TextChange& change : changed.changes) {
    const size_t start =
        change.whole
            ? 0
            : document_offset(document, change.range.start, server->encoding);
    const size_t end =
        change.whole
            ? document.text.size()
            : document_offset(document, change.range.end, server->encoding);
    if (size_after(document, start, std::max(start, end), change.text.size()) >
        LARGEST_DOCUMENT) {
      // Changes made before the refused one stay in the text, which therefore matches no state of
      // the editor's. Later changes are ignored from here on.
      document.too_large = true;
      *refused = "tolvar: a change would make " + changed.uri +
                 " larger than 256 MiB: it is refused, and the document is "
                 "no longer read";
      break;
    }
    document_replace(&document, start, end, change.text);
  }
  if (changed.has_version) document.version = changed.version;
  document.dirty = true;
}

bool server_close(Server* server, const std::string& uri) {
  const auto found = server->documents.find(uri);
  if (found == server->documents.end()) return false;
  // Must come before the erase: the pointer would be left dangling, and a later document at the
  // same address could be taken for analysed.
  forget_analysis(server, &found->second);
  server->documents.erase(found);
  return true;
}

void server_analyse(Server* server, Document* document, bool uses) {
  // An analysis with uses also serves a caller that needs none, but not the reverse: that one is
  // made again.
  if (server->analysed == document && (server->analysed_uses || !uses)) return;
  analyse(source_text(document->text), editor_analysis(uses));
  server->analysed = document;
  server->analysed_uses = uses;
}

// The analysis behind the result holds until another document is analysed or this one changes; the
// pointer holds until the document is closed.
Document* server_document(Server* server, const std::string& uri, bool uses) {
  const auto found = server->documents.find(uri);
  if (found == server->documents.end() || found->second.too_large)
    return nullptr;
  server_analyse(server, &found->second, uses);
  return &found->second;
}

Range server_range(const Server& server, const Document& document,
                   const SourcePlace& place) {
  Range range;
  document_line_range(document, place.line, place.column, place.end_column,
                      server.encoding, &range.start, &range.end);
  return range;
}

// The line under the cursor is read again by itself: its fields, their
// columns, and what the analysis knows of its name.
Target target_at(const Document& document, size_t offset) {
  Target target;
  target.line = document_asm_line(document, offset);
  const std::string_view text = document_asm_text(document, target.line);
  Parser parser;
  parser_open(&parser, source_text(text));
  if (!parser_advance(&parser)) return target;
  // Columns count from 1: offset 105 in a line that begins at 100 is column 6.
  const int64_t column =
      static_cast<int64_t>(offset - document.asm_lines[target.line - 1]) + 1;
  const LineKind kind = parser_line_kind(&parser);
  const std::string_view field =
      kind == LINE_C ? parser_clean_text(&parser) : parser_symbol(&parser);
  if (kind == LINE_NONE || field.empty()) return target;
  parser_field_range(&parser, field, &target.place.column,
                     &target.place.end_column);
  target.place.line = target.line;
  // Off the field, kind stays LINE_NONE although place is already filled, so callers must go by
  // kind or symbol and not by place.
  if (!on_place(column, target.place.column, target.place.end_column))
    return target;
  target.kind = kind;
  target.text = std::string(field);
  // A label's name is looked up even if it looks like a number, any other argument only when it is
  // none. The lookup sees the symbols of the latest analysis, so that must be this document's.
  if (kind == LINE_C)
    target.word = compute_line_word(&parser);
  else if (kind == LINE_LABEL || !is_number_argument(field))
    target.symbol = symtab_find(field);
  return target;
}

// Goes through all the recorded uses and compares symbols by address. The analysis must have been
// made with uses.
std::vector<SourcePlace> uses_of(const Symbol* symbol) {
  std::vector<SourcePlace> places;
  for (const SymbolUse& use : pass_record().uses)
    if (use.symbol == symbol) places.push_back(use.place);
  return places;
}

Definition server_definition(Server* server, DocumentPlace at) {
  const Target target = target_at(*at.document, at.offset);
  const SourcePlace* place = definition_of(target.symbol);
  // With found false the ranges are mere zeros and must not be read.
  if (place == nullptr) return Definition{false, {}, {}};
  return Definition{true, server_range(*server, *at.document, target.place),
                    server_range(*server, *at.document, *place)};
}

bool server_references(Server* server, DocumentPlace at, bool declaration,
                       std::vector<Range>* places) {
  const Target target = target_at(*at.document, at.offset);
  // False means no symbol at the place; a symbol without uses gives true and may leave the list
  // empty.
  if (target.symbol == nullptr) return false;
  // Only a label's definition is added: a variable's is its first use, which the loop below adds
  // anyway, so it would appear twice.
  if (declaration && target.symbol->kind == SYMBOL_LABEL)
    places->push_back(
        server_range(*server, *at.document, target.symbol->definition));
  for (const SourcePlace& place : uses_of(target.symbol))
    places->push_back(server_range(*server, *at.document, place));
  return true;
}

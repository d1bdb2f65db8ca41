/*
 * Answers an editor's definition and references requests about an open document. A request first
 * finds and analyses its document and turns the cursor position into a byte offset; then the
 * cursor's line is parsed again to find the name there and its symbol. Symbols and uses come from
 * the shared tables of the latest analysis, so the document must be analysed before they are
 * consulted. The server remembers which document that was, which spares a repeat for the next
 * request.
 */
#include "lsp/lsp_internal.h"

#include "common/text.h"
#include "core/core.h"
#include "machine/machine.h"
#include "translate/translate.h"

namespace {

// An editor is told every error and every warning, at their columns.
AnalysisOptions editor_analysis(bool uses) {
  AnalysisOptions options{};
  options.warn = true;
  // Zero stands for no limit here, so that later errors are not dropped.
  options.max_errors = 0;
  options.record = true;
  options.use_places = uses;
  options.columns = true;
  return options;
}

// The end column lies just past the name, yet it counts as on it: in "@LOOP" the name spans
// columns 2 to 6, and a cursor at 6, right behind the P, still finds it.
bool on_place(int64_t column, int64_t start, int64_t end) {
  return column >= start && column <= end;
}

void write_location(JsonWriter* out, const Server& server,
                    const Document& document, const std::string& uri,
                    const SourcePlace& place) {
  out->StartObject();
  out->Key("uri");
  out->String(uri.c_str(), static_cast<rapidjson::SizeType>(uri.size()));
  out->Key("range");
  write_place(out, server, document, place.line, place.column,
              place.end_column);
  out->EndObject();
}

// A label's definition is its name in its line; a variable's, its first
// use. Other names have none.
const SourcePlace* definition_of(const Symbol* symbol) {
  if (symbol == nullptr || symbol->definition.line == 0) return nullptr;
  if (symbol->kind != SYMBOL_LABEL && symbol->kind != SYMBOL_VARIABLE)
    return nullptr;
  return &symbol->definition;
}

void write_link(JsonWriter* out, const Server& server, const Document& document,
                const std::string& uri, const Target& target,
                const SourcePlace& place) {
  out->StartArray();
  out->StartObject();
  // The range under the cursor that the editor marks as the link, as opposed to the place it leads
  // to.
  out->Key("originSelectionRange");
  write_place(out, server, document, target.line, target.column,
              target.end_column);
  out->Key("targetUri");
  out->String(uri.c_str(), static_cast<rapidjson::SizeType>(uri.size()));
  // LSP requires both keys; the name alone serves as the whole target and as the part to select.
  for (const char* key : {"targetRange", "targetSelectionRange"}) {
    out->Key(key);
    write_place(out, server, document, place.line, place.column,
                place.end_column);
  }
  out->EndObject();
  out->EndArray();
}

}  // namespace

// Returns null once it has written an error to the reply, so callers just return. The uri is set
// only on success, and the result points into the server's own table of documents.
Document* analysed_document(Server* server, const JsonValue& params,
                            Reply* reply, std::string* uri) {
  const JsonValue* item = member(params, "textDocument");
  const char* name = item != nullptr ? string_member(*item, "uri") : nullptr;
  if (name == nullptr) {
    reply_error(reply, INVALID_PARAMS,
                "the parameters name no textDocument.uri");
    return nullptr;
  }
  const auto found = server->documents.find(name);
  if (found == server->documents.end()) {
    reply_error(reply, INVALID_PARAMS,
                std::string("the document is not open: ") + name);
    return nullptr;
  }
  *uri = name;
  // Uses are requested even for a definition, so a references request that follows on the same
  // document can share the analysis.
  analyse_document(server, &found->second, true);
  return &found->second;
}

void analyse_document(Server* server, Document* document, bool uses) {
  // An analysis with uses also serves a caller that needs none, but not the reverse. The test
  // compares the document's address and not its text, so after an edit server->analysed must no
  // longer point to it.
  if (server->analysed == document && (server->analysed_uses || !uses)) return;
  analyse(source_text(document->text), editor_analysis(uses));
  server->analysed = document;
  server->analysed_uses = uses;
}

bool position_param(Server* server, const Document& document,
                    const JsonValue& params, size_t* offset) {
  // Both numbers must be present as integers; otherwise the offset is left untouched. The server's
  // encoding decides how many units each character counts for.
  const JsonValue* position = member(params, "position");
  Position p{};
  if (position == nullptr || !int_member(*position, "line", &p.line) ||
      !int_member(*position, "character", &p.character))
    return false;
  *offset = document_offset(document, p, server->encoding);
  return true;
}

Document* analysed_document_at(Server* server, const JsonValue& params,
                               Reply* reply, std::string* uri, size_t* offset) {
  Document* document = analysed_document(server, params, reply, uri);
  if (document == nullptr) return nullptr;
  if (!position_param(server, *document, params, offset)) {
    reply_error(reply, INVALID_PARAMS, "the parameters have no position");
    return nullptr;
  }
  return document;
}

void write_place(JsonWriter* out, const Server& server,
                 const Document& document, int64_t line, int64_t column,
                 int64_t end_column) {
  write_range(
      out,
      document_position(document, document_place(document, line, column),
                        server.encoding),
      document_position(document, document_place(document, line, end_column),
                        server.encoding));
}

// The line under the cursor is read again by itself: its fields, their
// columns, and what the analysis knows of its name.
Target target_at(const Document& document, size_t offset) {
  Target target;
  target.line = document_asm_line(document, offset);
  const std::string_view text = document_asm_text(document, target.line);
  Parser parser;
  parser_open(&parser, source_text(text));
  // Each early return leaves the symbol unset, which the callers take as no name under the cursor.
  if (!parser_advance(&parser)) return target;
  // Columns count bytes from 1: with a line starting at offset 40, a cursor at 43 is in column 4.
  const int64_t column =
      static_cast<int64_t>(offset - document.asm_lines[target.line - 1]) + 1;
  const LineKind kind = parser_line_kind(&parser);
  const std::string_view field =
      kind == LINE_C ? parser_clean_text(&parser) : parser_symbol(&parser);
  if (kind == LINE_NONE || field.empty()) return target;
  parser_field_range(&parser, field, &target.column, &target.end_column);
  if (!on_place(column, target.column, target.end_column)) return target;
  target.kind = kind;
  // Copied, because the field is only a view and the target outlives the local parser.
  target.text = std::string(field);
  // A label's name is looked up unconditionally, but another line's argument only when it is not a
  // number: "@17" refers to no symbol.
  if (kind == LINE_C)
    target.word = compute_line_word(&parser);
  else if (kind == LINE_LABEL || !is_number_argument(field))
    target.symbol = symtab_find(field);
  return target;
}

std::vector<SourcePlace> uses_of(const Symbol* symbol) {
  std::vector<SourcePlace> places;
  // Matches by symbol address, so the symbol must come from the same analysis as the record. The
  // places keep the record's order.
  for (const SymbolUse& use : pass_record().uses)
    if (use.symbol == symbol) places.push_back(use.place);
  return places;
}

void answer_definition(Server* server, const JsonValue& params, Reply* reply) {
  std::string uri;
  size_t offset = 0;
  Document* document =
      analysed_document_at(server, params, reply, &uri, &offset);
  if (document == nullptr) return;
  const Target target = target_at(*document, offset);
  const SourcePlace* place = definition_of(target.symbol);
  if (place == nullptr) {
    // Null is LSP's regular answer for nothing found, not an error.
    reply->writer.Null();
  } else if (server->client.definition_links) {
    write_link(&reply->writer, *server, *document, uri, target, *place);
  } else {
    write_location(&reply->writer, *server, *document, uri, *place);
  }
}

// Every @ use, and with the declaration a label's name in its line.
void answer_references(Server* server, const JsonValue& params, Reply* reply) {
  std::string uri;
  size_t offset = 0;
  Document* document =
      analysed_document_at(server, params, reply, &uri, &offset);
  if (document == nullptr) return;
  const Target target = target_at(*document, offset);
  // A missing context or flag counts as a request without the declaration.
  const JsonValue* context = member(params, "context");
  const JsonValue* declaration =
      context != nullptr ? member(*context, "includeDeclaration") : nullptr;
  JsonWriter& out = reply->writer;
  if (target.symbol == nullptr) {
    out.Null();
    return;
  }
  out.StartArray();
  // Only a label's definition is added. A variable's definition is its first use, which uses_of
  // already supplies, so adding it would list that place twice.
  if (declaration != nullptr && declaration->IsTrue() &&
      target.symbol->kind == SYMBOL_LABEL)
    write_location(&out, *server, *document, uri, target.symbol->definition);
  for (const SourcePlace& place : uses_of(target.symbol))
    write_location(&out, *server, *document, uri, place);
  out.EndArray();
}

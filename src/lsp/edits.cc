#include "lsp/lsp_internal.h"

#include <charconv>
#include <cstring>

#include "common/pages.h"
#include "common/text.h"
#include "core/core.h"
#include "translate/translate.h"

namespace {

void put_string(JsonWriter* out, std::string_view text) {
  write_text(out, text);
}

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

void write_edit(JsonWriter* out, const Server& server, const Document& document,
                const SourcePlace& place, std::string_view text) {
  out->StartObject();
  out->Key("range");
  write_place(out, server, document, place.line, place.column,
              place.end_column);
  out->Key("newText");
  put_string(out, text);
  out->EndObject();
}

void write_changes(JsonWriter* out, const std::string& uri) {
  out->Key("changes");
  out->StartObject();
  out->Key(uri.c_str(), static_cast<rapidjson::SizeType>(uri.size()));
}

// The LSP range of a record.
void write_record_range(JsonWriter* out, const Server& server,
                        const Document& document, const Diagnostic& d) {
  write_place(out, server, document, d.line, d.column,
              d.column + static_cast<int64_t>(d.length));
}

void write_related(JsonWriter* out, const Server& server,
                   const Document& document, const std::string& uri,
                   const Diagnostic& d) {
  out->Key("relatedInformation");
  out->StartArray();
  for (const RelatedPlace& r :
       diagnostic_related(d, document_asm_text(document, d.line))) {
    out->StartObject();
    out->Key("location");
    out->StartObject();
    out->Key("uri");
    put_string(out, uri);
    out->Key("range");
    write_place(out, server, document, r.place.line, r.place.column,
                r.place.end_column);
    out->EndObject();
    out->Key("message");
    put_string(out, r.message);
    out->EndObject();
  }
  out->EndArray();
}

// A record as the client shows it: its range, severity, code and message.
void write_diagnostic(JsonWriter* out, const Server& server,
                      const Document& document, const std::string& uri,
                      const Diagnostic& d) {
  out->StartObject();
  out->Key("range");
  write_record_range(out, server, document, d);
  out->Key("severity");
  out->Int(diagnostic_severity(d.code) == SEVERITY_ERROR ? 1 : 2);
  out->Key("code");
  out->String(diagnostic_code_name(d.code));
  out->Key("source");
  out->String("tolvar");
  out->Key("message");
  put_string(out,
             diagnostic_message(d, document_asm_text(document, d.line), false));
  if (server.client.related_information)
    write_related(out, server, document, uri, d);
  out->EndObject();
}

// Whether two byte ranges meet: a cursor at a record's end is on it.
bool meets(size_t start, size_t end, size_t from, size_t to) {
  return start <= to && from <= end;
}

void write_fix_edit(JsonWriter* out, const Server& server,
                    const Document& document, const std::string& uri,
                    const Diagnostic& d, const std::string& replacement) {
  out->StartObject();
  write_changes(out, uri);
  out->StartArray();
  write_edit(out, server, document,
             SourcePlace{d.line, d.column, d.column + d.length}, replacement);
  out->EndArray();
  out->EndObject();
  out->EndObject();
}

// A fix as the client takes it: an action with its edit, or a command
// that has the server send the edit.
void write_fix(JsonWriter* out, const Server& server, const Document& document,
               const std::string& uri, const Diagnostic& d,
               const std::string& replacement) {
  out->StartObject();
  out->Key("title");
  put_string(out, "Replace with \"" + replacement + "\"");
  if (!server.client.code_action_literals) {
    out->Key("command");
    out->String(FIX_COMMAND);
    out->Key("arguments");
    out->StartArray();
    write_fix_edit(out, server, document, uri, d, replacement);
    out->EndArray();
    out->EndObject();
    return;
  }
  out->Key("kind");
  out->String("quickfix");
  out->Key("isPreferred");
  out->Bool(true);
  out->Key("diagnostics");
  out->StartArray();
  write_diagnostic(out, server, document, uri, d);
  out->EndArray();
  out->Key("edit");
  write_fix_edit(out, server, document, uri, d, replacement);
  out->EndObject();
}

// "{"start":{"line":L,"character":C},"end":{...}}", put together in
// place: a notification may hold thousands.
void append_place(std::string* out, const Server& server,
                  const Document& document, int64_t line, int64_t column,
                  int64_t end_column) {
  Position start, end;
  document_line_range(document, line, column, end_column, server.encoding,
                      &start, &end);
  char text[160];
  char* p = text;
  const auto put = [&p](const char* literal) {
    const size_t length = std::strlen(literal);
    std::memcpy(p, literal, length);
    p += length;
  };
  const auto number = [&p](int64_t value) {
    p = std::to_chars(p, p + 24, value).ptr;
  };
  put("{\"start\":{\"line\":");
  number(start.line);
  put(",\"character\":");
  number(start.character);
  put("},\"end\":{\"line\":");
  number(end.line);
  put(",\"character\":");
  number(end.character);
  put("}}");
  out->append(text, static_cast<size_t>(p - text));
}

void append_related(std::string* out, const Server& server,
                    const Document& document, const std::string& uri,
                    const Diagnostic& d) {
  *out += ",\"relatedInformation\":[";
  bool first = true;
  for (const RelatedPlace& r :
       diagnostic_related(d, document_asm_text(document, d.line))) {
    if (!first) *out += ',';
    *out += "{\"location\":{\"uri\":";
    append_json_string(out, uri);
    *out += ",\"range\":";
    append_place(out, server, document, r.place.line, r.place.column,
                 r.place.end_column);
    *out += "},\"message\":";
    append_json_string(out, r.message);
    *out += '}';
    first = false;
  }
  *out += ']';
}

// What write_diagnostic writes, as text.
void append_diagnostic(std::string* out, const Server& server,
                       const Document& document, const std::string& uri,
                       const Diagnostic& d) {
  *out += "{\"range\":";
  append_place(out, server, document, d.line, d.column,
               d.column + static_cast<int64_t>(d.length));
  *out += diagnostic_severity(d.code) == SEVERITY_ERROR ? ",\"severity\":1"
                                                        : ",\"severity\":2";
  *out += ",\"code\":\"";
  *out += diagnostic_code_name(d.code);
  *out += "\",\"source\":\"tolvar\",\"message\":";
  append_json_string(
      out, diagnostic_message(d, document_asm_text(document, d.line), false));
  if (server.client.related_information)
    append_related(out, server, document, uri, d);
  *out += '}';
}

}  // namespace

void answer_prepare_rename(Server* server, const JsonValue& params,
                           Reply* reply) {
  std::string uri;
  size_t offset = 0;
  Document* document =
      analysed_document_at(server, params, reply, &uri, &offset);
  if (document == nullptr) return;
  const Target target = target_at(*document, offset);
  JsonWriter& out = reply->writer;
  if (!renameable(target.symbol)) {
    out.Null();
    return;
  }
  out.StartObject();
  out.Key("range");
  write_place(&out, *server, *document, target.line, target.column,
              target.end_column);
  out.Key("placeholder");
  put_string(&out, target.symbol->name);
  out.EndObject();
}

// Every use, and for a label every line that defines it.
void answer_rename(Server* server, const JsonValue& params, Reply* reply) {
  std::string uri;
  Document* document = analysed_document(server, params, reply, &uri);
  size_t offset = 0;
  const char* name = string_member(params, "newName");
  if (document == nullptr) return;
  if (!position_param(server, *document, params, &offset) || name == nullptr) {
    reply_error(reply, INVALID_PARAMS, "rename needs a position and a newName");
    return;
  }
  const Target target = target_at(*document, offset);
  if (!renameable(target.symbol)) {
    reply_error(reply, REQUEST_FAILED,
                "only a label or a variable can be renamed");
    return;
  }
  const std::string why = refusal(name);
  if (!why.empty()) {
    reply_error(reply, REQUEST_FAILED, why);
    return;
  }
  JsonWriter& out = reply->writer;
  out.StartObject();
  write_changes(&out, uri);
  out.StartArray();
  if (target.symbol->kind == SYMBOL_LABEL)
    for (const SourcePlace& place : label_lines(*document, target.symbol->name))
      write_edit(&out, *server, *document, place, name);
  for (const SourcePlace& place : uses_of(target.symbol))
    write_edit(&out, *server, *document, place, name);
  out.EndArray();
  out.EndObject();
  out.EndObject();
}

// A quick fix for each record with a known mend that meets the range.
void answer_code_actions(Server* server, const JsonValue& params,
                         Reply* reply) {
  std::string uri;
  Document* document = analysed_document(server, params, reply, &uri);
  if (document == nullptr) return;
  const JsonValue* range = member(params, "range");
  const JsonValue* start = range ? member(*range, "start") : nullptr;
  const JsonValue* end = range ? member(*range, "end") : nullptr;
  Position from{}, to{};
  if (start == nullptr || end == nullptr ||
      !int_member(*start, "line", &from.line) ||
      !int_member(*start, "character", &from.character) ||
      !int_member(*end, "line", &to.line) ||
      !int_member(*end, "character", &to.character)) {
    reply_error(reply, INVALID_PARAMS, "codeAction needs a range");
    return;
  }
  const size_t first = document_offset(*document, from, server->encoding);
  const size_t last = document_offset(*document, to, server->encoding);
  JsonWriter& out = reply->writer;
  out.StartArray();
  for (const Diagnostic& d : analysis_diagnostics()) {
    std::string replacement;
    if (d.line == 0 || !diagnostic_replacement(d, &replacement)) continue;
    const size_t at = document_place(*document, d.line, d.column);
    if (meets(at, at + d.length, first, last))
      write_fix(&out, *server, *document, uri, d, replacement);
  }
  out.EndArray();
}

// A document of a million lines may have thousands of diagnostics: they
// are formatted straight into the notification's text.
void publish_diagnostics(Server* server, const std::string& uri,
                         Document* document) {
  std::string text =
      "{\"jsonrpc\":\"2.0\",\"method\":"
      "\"textDocument/publishDiagnostics\",\"params\":{\"uri\":";
  append_json_string(&text, uri);
  if (document != nullptr) {
    text += ",\"version\":";
    append_number(&text, document->version);
  }
  text += ",\"diagnostics\":[";
  if (document != nullptr) {
    analyse_document(server, document, false);
    reserve_populated(&text, analysis_diagnostics().size() * 320 + 256);
    bool first = true;
    for (const Diagnostic& d : analysis_diagnostics()) {
      if (d.line == 0) continue;
      if (!first) text += ',';
      append_diagnostic(&text, *server, *document, uri, d);
      first = false;
    }
  }
  text += "]}}";
  send_message(server, text);
}

// The command of a fix: its argument is the edit, which the server sends
// back for the client to apply.
void answer_execute_command(Server* server, const JsonValue& params,
                            Reply* reply) {
  const char* command = string_member(params, "command");
  const JsonValue* arguments = member(params, "arguments");
  if (command == nullptr || std::string(command) != FIX_COMMAND ||
      arguments == nullptr || !arguments->IsArray() || arguments->Empty() ||
      !(*arguments)[0].IsObject()) {
    reply_error(reply, INVALID_PARAMS, "no such command");
    return;
  }
  JsonBuffer buffer;
  JsonWriter out(buffer);
  out.StartObject();
  out.Key("jsonrpc");
  out.String("2.0");
  out.Key("id");
  out.String("tolvar-fix");
  out.Key("method");
  out.String("workspace/applyEdit");
  out.Key("params");
  out.StartObject();
  out.Key("edit");
  (*arguments)[0].Accept(out);
  out.EndObject();
  out.EndObject();
  send_message(server, std::string(buffer.GetString(), buffer.GetSize()));
  reply->writer.Null();
}

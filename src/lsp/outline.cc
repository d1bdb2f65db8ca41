#include "lsp/lsp_internal.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "common/text.h"
#include "machine/machine.h"
#include "translate/translate.h"

// Labels are functions, variables variables, predefined symbols macros,
// so that a misspelt label, a variable, looks different in every theme.
const char* const TOKEN_TYPES[] = {"function", "variable", "macro",
                                   "number",   "keyword",  "comment"};
const size_t TOKEN_TYPE_COUNT = std::size(TOKEN_TYPES);

namespace {

enum TokenType {
  TOKEN_LABEL,
  TOKEN_VARIABLE,
  TOKEN_PREDEFINED,
  TOKEN_NUMBER,
  TOKEN_MNEMONIC,
  TOKEN_COMMENT
};

// LSP's kinds of symbols and of completion items that these are.
constexpr int SYMBOL_KIND_FUNCTION = 12;
constexpr int SYMBOL_KIND_VARIABLE = 13;
constexpr int COMPLETION_FUNCTION = 3;
constexpr int COMPLETION_VARIABLE = 6;
constexpr int COMPLETION_KEYWORD = 14;
constexpr int COMPLETION_CONSTANT = 21;

void put_string(JsonWriter* out, std::string_view text) {
  write_text(out, text);
}

// The labels in the order they are defined, and the variables.
std::vector<const Symbol*> labels_in_order() {
  std::vector<const Symbol*> labels;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s))
    if (s->kind == SYMBOL_LABEL && s->definition.line > 0) labels.push_back(s);
  std::sort(labels.begin(), labels.end(), [](const Symbol* a, const Symbol* b) {
    return a->definition.line < b->definition.line;
  });
  return labels;
}

// The label a label with a '$' sits under: the one named by the text
// before the first '$', when there is one.
const Symbol* parent_of(const Symbol* label) {
  const size_t dollar = label->name.find('$');
  if (dollar == std::string::npos || dollar == 0) return nullptr;
  const Symbol* parent =
      symtab_find(std::string_view(label->name).substr(0, dollar));
  return parent != nullptr && parent->kind == SYMBOL_LABEL && parent != label
             ? parent
             : nullptr;
}

void write_document_symbol(JsonWriter* out, const Server& server,
                           const Document& document, const Symbol* s,
                           const std::vector<const Symbol*>& children) {
  out->StartObject();
  out->Key("name");
  put_string(out, s->name.empty() ? "()" : s->name);
  out->Key("detail");
  std::string detail = s->kind == SYMBOL_LABEL ? "ROM " : "RAM ";
  append_number(&detail, s->value);
  put_string(out, detail);
  out->Key("kind");
  out->Int(s->kind == SYMBOL_LABEL ? SYMBOL_KIND_FUNCTION
                                   : SYMBOL_KIND_VARIABLE);
  for (const char* key : {"range", "selectionRange"}) {
    out->Key(key);
    write_place(out, server, document, s->definition.line, s->definition.column,
                s->definition.end_column);
  }
  if (!children.empty()) {
    out->Key("children");
    out->StartArray();
    for (const Symbol* child : children)
      write_document_symbol(out, server, document, child, {});
    out->EndArray();
  }
  out->EndObject();
}

void write_symbol_information(JsonWriter* out, const Server& server,
                              const Document& document, const std::string& uri,
                              const Symbol* s) {
  out->StartObject();
  out->Key("name");
  put_string(out, s->name.empty() ? "()" : s->name);
  out->Key("kind");
  out->Int(s->kind == SYMBOL_LABEL ? SYMBOL_KIND_FUNCTION
                                   : SYMBOL_KIND_VARIABLE);
  out->Key("location");
  out->StartObject();
  out->Key("uri");
  put_string(out, uri);
  out->Key("range");
  write_place(out, server, document, s->definition.line, s->definition.column,
              s->definition.end_column);
  out->EndObject();
  if (s->kind == SYMBOL_LABEL && parent_of(s) != nullptr) {
    out->Key("containerName");
    put_string(out, parent_of(s)->name);
  }
  out->EndObject();
}

std::vector<const Symbol*> variables_in_order() {
  std::vector<const Symbol*> variables;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s))
    if (s->kind == SYMBOL_VARIABLE && s->definition.line > 0)
      variables.push_back(s);
  return variables;
}

// A completion item: its label, kind, what it is, and the text it puts.
void write_item(JsonWriter* out, std::string_view label, int kind,
                std::string_view detail, std::string_view insert) {
  out->StartObject();
  out->Key("label");
  put_string(out, label);
  out->Key("kind");
  out->Int(kind);
  if (!detail.empty()) {
    out->Key("detail");
    put_string(out, detail);
  }
  out->Key("insertText");
  put_string(out, insert);
  out->EndObject();
}

void complete_symbols(JsonWriter* out) {
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (s->kind == SYMBOL_UNRESOLVED || s->name.empty() ||
        !is_valid_symbol_name(s->name) || is_number_argument(s->name))
      continue;
    std::string detail = s->kind == SYMBOL_LABEL      ? "label, ROM "
                         : s->kind == SYMBOL_VARIABLE ? "variable, RAM "
                                                      : "predefined, ";
    append_number(&detail, s->value);
    const int kind = s->kind == SYMBOL_LABEL      ? COMPLETION_FUNCTION
                     : s->kind == SYMBOL_VARIABLE ? COMPLETION_VARIABLE
                                                  : COMPLETION_CONSTANT;
    write_item(out, s->name, kind, detail, s->name);
  }
}

void write_mnemonic(JsonWriter* out, const char* mnemonic, const char* after) {
  const std::string text = std::string(mnemonic) + after;
  write_item(out, text, COMPLETION_KEYWORD, {}, text);
}

// One spelling of each value, as the course's tables write them: the
// destinations by their bits (M, D, MD, A, AM, AD, AMD), the others in
// table order.
void complete_field(JsonWriter* out, FieldKind kind, const char* after) {
  if (kind == FIELD_DEST) {
    for (int bits = 1; bits <= DEST_FIELD; ++bits)
      write_mnemonic(out, field_mnemonic(kind, bits), after);
    return;
  }
  size_t count;
  const FieldRow* rows = field_rows(kind, &count);
  for (size_t i = 0; i < count; ++i)
    if (*rows[i].mnemonic != '\0' && field_mnemonic(kind, rows[i].bits) ==
                                         std::string_view(rows[i].mnemonic))
      write_mnemonic(out, rows[i].mnemonic, after);
}

// What the line holds before the cursor decides what may come next.
void complete_at(JsonWriter* out, std::string_view before) {
  const std::string typed = without_blanks(before);
  if (typed.find("//") != std::string::npos) return;
  if (typed.empty()) {
    complete_field(out, FIELD_DEST, "=");
  } else if (typed[0] == '@') {
    complete_symbols(out);
  } else if (typed[0] == '(') {
    return;
  } else if (typed.find(';') != std::string::npos) {
    complete_field(out, FIELD_JUMP, "");
  } else if (typed.find('=') != std::string::npos) {
    complete_field(out, FIELD_COMP, "");
  }
}

// A token, if it stays on one line in LSP's counting: a lone CR inside an
// assembler line is a line end to LSP.
struct Token {
  Position start;
  int64_t length;
  TokenType type;
};

void add_token(std::vector<Token>* tokens, const Server& server,
               const Document& document, int64_t line, int64_t column,
               int64_t end_column, TokenType type) {
  if (end_column <= column) return;
  const Position start = document_position(
      document, document_place(document, line, column), server.encoding);
  const Position end = document_position(
      document, document_place(document, line, end_column), server.encoding);
  if (start.line != end.line) return;
  tokens->push_back({start, end.character - start.character, type});
}

TokenType symbol_type(std::string_view name) {
  const Symbol* s = symtab_find(name);
  if (s == nullptr) return TOKEN_VARIABLE;
  return s->kind == SYMBOL_LABEL        ? TOKEN_LABEL
         : s->kind == SYMBOL_PREDEFINED ? TOKEN_PREDEFINED
                                        : TOKEN_VARIABLE;
}

void add_field(std::vector<Token>* tokens, const Server& server,
               const Document& document, const Parser* parser,
               std::string_view field, TokenType type) {
  if (field.empty()) return;
  int64_t column, end_column;
  parser_field_range(parser, field, &column, &end_column);
  add_token(tokens, server, document, parser_line_number(parser), column,
            end_column, type);
}

void line_tokens(std::vector<Token>* tokens, const Server& server,
                 const Document& document, const Parser* parser) {
  const std::string_view symbol = parser_symbol(parser);
  switch (parser_line_kind(parser)) {
  case LINE_A:
    if (symbol.empty()) break;
    add_field(tokens, server, document, parser, symbol,
              is_number_argument(symbol) ? TOKEN_NUMBER : symbol_type(symbol));
    break;
  case LINE_LABEL:
    add_field(tokens, server, document, parser, symbol, TOKEN_LABEL);
    break;
  case LINE_C:
    add_field(tokens, server, document, parser, parser_dest(parser),
              TOKEN_MNEMONIC);
    add_field(tokens, server, document, parser, parser_comp(parser),
              TOKEN_MNEMONIC);
    add_field(tokens, server, document, parser, parser_jump(parser),
              TOKEN_MNEMONIC);
    break;
  case LINE_NONE:
    break;
  }
  const std::string_view text = parser_line_text(parser);
  const size_t comment = text.find("//");
  if (comment != std::string_view::npos)
    add_token(tokens, server, document, parser_line_number(parser),
              static_cast<int64_t>(comment) + 1,
              static_cast<int64_t>(text.size()) + 1, TOKEN_COMMENT);
}

// Each token relative to the one before it, five numbers a token.
void write_tokens(JsonWriter* out, const std::vector<Token>& tokens) {
  out->StartObject();
  out->Key("data");
  out->StartArray();
  Position last{0, 0};
  for (const Token& t : tokens) {
    out->Int64(t.start.line - last.line);
    out->Int64(t.start.line == last.line ? t.start.character - last.character
                                         : t.start.character);
    out->Int64(t.length);
    out->Int(t.type);
    out->Int(0);
    last = t.start;
  }
  out->EndArray();
  out->EndObject();
}

}  // namespace

// Hierarchical, when the client takes it: every label once, a label with
// a '$' under its function's; the variables at the top.
void answer_document_symbols(Server* server, const JsonValue& params,
                             Reply* reply) {
  std::string uri;
  Document* document = analysed_document(server, params, reply, &uri);
  if (document == nullptr) return;
  const std::vector<const Symbol*> labels = labels_in_order();
  JsonWriter& out = reply->writer;
  out.StartArray();
  if (!server->client.hierarchical_symbols) {
    for (const Symbol* s : labels)
      write_symbol_information(&out, *server, *document, uri, s);
    for (const Symbol* s : variables_in_order())
      write_symbol_information(&out, *server, *document, uri, s);
    out.EndArray();
    return;
  }
  std::unordered_map<const Symbol*, std::vector<const Symbol*>> children;
  for (const Symbol* s : labels)
    if (parent_of(s) != nullptr) children[parent_of(s)].push_back(s);
  for (const Symbol* s : labels)
    if (parent_of(s) == nullptr)
      write_document_symbol(&out, *server, *document, s, children[s]);
  for (const Symbol* s : variables_in_order())
    write_document_symbol(&out, *server, *document, s, {});
  out.EndArray();
}

void answer_completion(Server* server, const JsonValue& params, Reply* reply) {
  std::string uri;
  size_t offset = 0;
  Document* document =
      analysed_document_at(server, params, reply, &uri, &offset);
  if (document == nullptr) return;
  const int64_t line = document_asm_line(*document, offset);
  const size_t start = document->asm_lines[static_cast<size_t>(line - 1)];
  JsonWriter& out = reply->writer;
  out.StartObject();
  out.Key("isIncomplete");
  out.Bool(false);
  out.Key("items");
  out.StartArray();
  complete_at(&out,
              std::string_view(document->text).substr(start, offset - start));
  out.EndArray();
  out.EndObject();
}

void answer_semantic_tokens(Server* server, const JsonValue& params,
                            Reply* reply) {
  std::string uri;
  Document* document = analysed_document(server, params, reply, &uri);
  if (document == nullptr) return;
  std::vector<Token> tokens;
  Parser parser;
  parser_open(&parser, source_text(document->text));
  while (parser_advance(&parser))
    line_tokens(&tokens, *server, *document, &parser);
  write_tokens(&reply->writer, tokens);
}

#include "lsp/server.h"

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

std::vector<const Symbol*> variables_in_order() {
  std::vector<const Symbol*> variables;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s))
    if (s->kind == SYMBOL_VARIABLE && s->definition.line > 0)
      variables.push_back(s);
  return variables;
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
std::vector<int64_t> token_data(const std::vector<Token>& tokens) {
  std::vector<int64_t> data;
  data.reserve(tokens.size() * 5);
  Position last{0, 0};
  for (const Token& t : tokens) {
    data.push_back(t.start.line - last.line);
    data.push_back(t.start.line == last.line
                       ? t.start.character - last.character
                       : t.start.character);
    data.push_back(t.length);
    data.push_back(t.type);
    data.push_back(0);
    last = t.start;
  }
  return data;
}

OutlineEntry outline_entry(const Server& server, const Document& document,
                           const Symbol* s) {
  OutlineEntry entry;
  entry.name = s->name.empty() ? "()" : s->name;
  entry.detail = s->kind == SYMBOL_LABEL ? "ROM " : "RAM ";
  append_number(&entry.detail, s->value);
  entry.label = s->kind == SYMBOL_LABEL;
  entry.selection = server_range(server, document, s->definition);
  entry.range = entry.selection;
  if (entry.label && parent_of(s) != nullptr)
    entry.container = parent_of(s)->name;
  return entry;
}

// Where a label's part of the text ends: where the next label of its level
// begins (a function's at the next function, a '$' label's at the next of
// its function's or the next function), or at the text's end.
Position part_end(const Document& document, Encoding encoding,
                  const std::vector<const Symbol*>& labels, size_t index) {
  const Symbol* parent = parent_of(labels[index]);
  for (size_t next = index + 1; next < labels.size(); ++next) {
    const Symbol* other = parent_of(labels[next]);
    if (other == nullptr || other == parent)
      return document_position(
          document, document_place(document, labels[next]->definition.line, 1),
          encoding);
  }
  return document_position(document, document.text.size(), encoding);
}

bool before(Position a, Position b) {
  return a.line < b.line || (a.line == b.line && a.character < b.character);
}

// A label's range is its part of the text, from the start of its line.
void widen_to_part(const Server& server, const Document& document,
                   const std::vector<const Symbol*>& labels, size_t index,
                   OutlineEntry* entry) {
  const int64_t line = labels[index]->definition.line;
  entry->range.start = document_position(
      document, document_place(document, line, 1), server.encoding);
  entry->range.end = part_end(document, server.encoding, labels, index);
  if (before(entry->range.end, entry->selection.end))
    entry->range.end = entry->selection.end;
}

// A function's range holds its '$' labels, wherever they are: a
// compiler's own labels of the top level (a return address, a loop of
// the function's opening) end its part early, and an editor looks for a
// child only inside its parent's range.
void hold_children(OutlineEntry* entry) {
  for (const OutlineEntry& child : entry->children) {
    if (before(child.range.start, entry->range.start))
      entry->range.start = child.range.start;
    if (before(entry->range.end, child.range.end))
      entry->range.end = child.range.end;
  }
}

}  // namespace

std::vector<OutlineEntry> server_outline(Server* server, Document* document,
                                         bool hierarchical) {
  const std::vector<const Symbol*> labels = labels_in_order();
  std::vector<OutlineEntry> entries;
  if (!hierarchical) {
    for (const Symbol* s : labels)
      entries.push_back(outline_entry(*server, *document, s));
    for (const Symbol* s : variables_in_order())
      entries.push_back(outline_entry(*server, *document, s));
    return entries;
  }
  std::unordered_map<const Symbol*, std::vector<OutlineEntry>> children;
  for (size_t i = 0; i < labels.size(); ++i) {
    if (parent_of(labels[i]) == nullptr) continue;
    OutlineEntry entry = outline_entry(*server, *document, labels[i]);
    widen_to_part(*server, *document, labels, i, &entry);
    children[parent_of(labels[i])].push_back(std::move(entry));
  }
  for (size_t i = 0; i < labels.size(); ++i) {
    if (parent_of(labels[i]) != nullptr) continue;
    OutlineEntry entry = outline_entry(*server, *document, labels[i]);
    widen_to_part(*server, *document, labels, i, &entry);
    entry.children = std::move(children[labels[i]]);
    hold_children(&entry);
    entries.push_back(std::move(entry));
  }
  for (const Symbol* s : variables_in_order())
    entries.push_back(outline_entry(*server, *document, s));
  return entries;
}

std::vector<int64_t> server_semantic_tokens(Server* server,
                                            Document* document) {
  std::vector<Token> tokens;
  Parser parser;
  parser_open(&parser, source_text(document->text));
  while (parser_advance(&parser))
    line_tokens(&tokens, *server, *document, &parser);
  return token_data(tokens);
}

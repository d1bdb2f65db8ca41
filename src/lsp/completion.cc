#include "lsp/server.h"

#include <algorithm>

#include "common/text.h"
#include "machine/machine.h"
#include "translate/translate.h"

namespace {

// Where an item's text goes: over the field being typed, from its start
// to its end, and never without the cursor, which a client requires.
struct Field {
  FieldAtCursor at;
  Range range;
  std::string typed;  // the field as the analysis names it
};

void add_item(std::vector<CompletionItem>* items, const Field& field,
              std::string label, int kind, std::string detail) {
  std::string text = label;
  items->push_back(CompletionItem{std::move(label), kind, std::move(detail),
                                  TextEdit{field.range, std::move(text)}});
}

// The half-typed name under the cursor is a variable of the analysis,
// used only there: it is no name to offer.
bool only_typed_here(const Symbol* s, const Field& field) {
  return s->kind == SYMBOL_VARIABLE && s->name == field.typed &&
         uses_of(s).size() <= 1;
}

void complete_symbols(std::vector<CompletionItem>* items, const Field& field) {
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    if (s->kind == SYMBOL_UNRESOLVED || s->name.empty() ||
        !is_valid_symbol_name(s->name) || is_number_argument(s->name) ||
        only_typed_here(s, field))
      continue;
    std::string detail = s->kind == SYMBOL_LABEL      ? "label, ROM "
                         : s->kind == SYMBOL_VARIABLE ? "variable, RAM "
                                                      : "predefined, ";
    append_number(&detail, s->value);
    const int kind = s->kind == SYMBOL_LABEL      ? COMPLETION_FUNCTION
                     : s->kind == SYMBOL_VARIABLE ? COMPLETION_VARIABLE
                                                  : COMPLETION_CONSTANT;
    add_item(items, field, std::string(s->name), kind, detail);
  }
}

// One spelling of each value, as the course's tables write them: the
// destinations by their bits (M, D, MD, A, AM, AD, AMD), the others in
// table order.
void complete_mnemonics(std::vector<CompletionItem>* items, const Field& field,
                        FieldKind kind, const char* after) {
  if (kind == FIELD_DEST) {
    for (int bits = 1; bits <= DEST_FIELD; ++bits)
      add_item(items, field, std::string(field_mnemonic(kind, bits)) + after,
               COMPLETION_KEYWORD, {});
    return;
  }
  size_t count;
  const FieldRow* rows = field_rows(kind, &count);
  for (size_t i = 0; i < count; ++i)
    if (*rows[i].mnemonic != '\0' && field_mnemonic(kind, rows[i].bits) ==
                                         std::string_view(rows[i].mnemonic))
      add_item(items, field, std::string(rows[i].mnemonic) + after,
               COMPLETION_KEYWORD, {});
}

// The field under the cursor, as the reader reads the line.
Field field_at(const Server& server, const Document& document, size_t offset) {
  const int64_t line = document_asm_line(document, offset);
  const size_t start = document.asm_lines[static_cast<size_t>(line - 1)];
  std::string_view text = document_asm_text(document, line);
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const size_t cursor = offset - start;
  Field field;
  field.at = parser_field_at(text, cursor);
  const size_t from = std::min(field.at.start, cursor);
  const size_t to = std::max(field.at.end, cursor);
  document_range(document, start + from, start + to, server.encoding,
                 &field.range.start, &field.range.end);
  field.typed = without_blanks(
      text.substr(field.at.start, field.at.end - field.at.start));
  return field;
}

}  // namespace

// What the line holds before the cursor decides what may come next.
std::vector<CompletionItem> server_completion(Server* server,
                                              DocumentPlace at) {
  const Field field = field_at(*server, *at.document, at.offset);
  std::vector<CompletionItem> items;
  switch (field.at.field) {
  case CURSOR_LINE_START:
    complete_mnemonics(&items, field, FIELD_DEST, "=");
    break;
  case CURSOR_ARGUMENT:
    complete_symbols(&items, field);
    break;
  case CURSOR_COMP:
    complete_mnemonics(&items, field, FIELD_COMP, "");
    break;
  case CURSOR_JUMP:
    complete_mnemonics(&items, field, FIELD_JUMP, "");
    break;
  case CURSOR_LABEL:
  case CURSOR_FIRST_FIELD:
  case CURSOR_IGNORED:
    break;
  }
  return items;
}

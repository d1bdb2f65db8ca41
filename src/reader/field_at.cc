#include "reader/reader.h"

#include <algorithm>

namespace {

// Where the text the parser reads ends: at a comment, which begins at two
// slashes side by side, or at a byte 0.
size_t read_end(std::string_view line) {
  return std::min(line.find("//"), line.find('\0'));
}

bool blank_before(std::string_view line, size_t cursor) {
  return line.substr(0, cursor).find_first_not_of(" \t") ==
         std::string_view::npos;
}

// The byte offset in the line of the byte just before a field: its '@',
// '(', '=' or ';'.
size_t separator_at(const Parser* parser, std::string_view field) {
  return static_cast<size_t>(
      parser_column(parser, std::string_view(field.data() - 1, 1)) - 1);
}

FieldAtCursor field_of(const Parser* parser, CursorField kind,
                       std::string_view field) {
  int64_t column, end_column;
  parser_field_range(parser, field, &column, &end_column);
  return FieldAtCursor{kind, static_cast<size_t>(column - 1),
                       static_cast<size_t>(end_column - 1)};
}

// dest=comp;jump: the cursor is in the field after the last separator
// before it.
FieldAtCursor compute_field_at(const Parser* parser, size_t cursor) {
  const std::string_view dest = parser_dest(parser);
  const std::string_view comp = parser_comp(parser);
  const std::string_view jump = parser_jump(parser);
  const bool has_equals = comp.data() != dest.data();
  const bool has_semicolon = jump.data() != comp.data() + comp.size();
  if (has_semicolon && cursor > separator_at(parser, jump))
    return field_of(parser, CURSOR_JUMP, jump);
  if (has_equals && cursor > separator_at(parser, comp))
    return field_of(parser, CURSOR_COMP, comp);
  return field_of(parser, CURSOR_FIRST_FIELD, has_equals ? dest : comp);
}

}  // namespace

FieldAtCursor parser_field_at(std::string_view line, size_t cursor) {
  cursor = std::min(cursor, line.size());
  const size_t end = read_end(line);
  if (end != std::string_view::npos && cursor > end)
    return FieldAtCursor{CURSOR_IGNORED, end, line.size()};
  const FieldAtCursor start{CURSOR_LINE_START, cursor, cursor};
  if (blank_before(line, cursor)) return start;
  Parser parser;
  parser_open(&parser, source_text(line));
  if (!parser_advance(&parser)) return start;
  switch (parser_line_kind(&parser)) {
  case LINE_A:
    return field_of(&parser, CURSOR_ARGUMENT, parser_symbol(&parser));
  case LINE_LABEL:
    return field_of(&parser, CURSOR_LABEL, parser_symbol(&parser));
  case LINE_C:
    return compute_field_at(&parser, cursor);
  case LINE_NONE:
    break;
  }
  return start;
}

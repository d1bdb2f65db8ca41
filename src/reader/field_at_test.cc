#include "reader/reader.h"

#include <gtest/gtest.h>

#include <cstring>

// The cursor is the '|' of each line: the field it stands in, and that
// field's bytes, as the parser reads the line. "/ /" is no comment, as
// the parser takes it; blanks inside a field belong to it.
TEST(FieldAt, FieldUnderTheCursor) {
  const struct {
    const char* line;
    CursorField field;
    const char* bytes;
  } CASES[] = {
      {"|", CURSOR_LINE_START, ""},
      {"   |D=M", CURSOR_LINE_START, ""},
      {"@|", CURSOR_ARGUMENT, ""},
      {"@Main.ma|", CURSOR_ARGUMENT, "Main.ma"},
      {"  @Ma|in.main  // x", CURSOR_ARGUMENT, "Main.main"},
      {"@ a b|", CURSOR_ARGUMENT, "a b"},
      {"(LO|OP)", CURSOR_LABEL, "LOOP"},
      {"D|", CURSOR_FIRST_FIELD, "D"},
      {"AM|=M+1", CURSOR_FIRST_FIELD, "AM"},
      {"D|;JMP", CURSOR_FIRST_FIELD, "D"},
      {"D=|", CURSOR_COMP, ""},
      {"D=D+|", CURSOR_COMP, "D+"},
      {"D = D +| 1 ;JGT", CURSOR_COMP, "D + 1"},
      {"D=|M;JMP", CURSOR_COMP, "M"},
      {"D=M / /|", CURSOR_COMP, "M / /"},
      {"D;|", CURSOR_JUMP, ""},
      {"D;J|", CURSOR_JUMP, "J"},
      {"0 ;| JMP", CURSOR_JUMP, "JMP"},
      {"D=M;JG|T // x", CURSOR_JUMP, "JGT"},
      {"D=M //|", CURSOR_IGNORED, "//"},
      {"@x // @|", CURSOR_IGNORED, "// @"},
      {"D=M /|/", CURSOR_IGNORED, "//"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    const size_t cursor = line.find('|');
    line.erase(cursor, 1);
    const FieldAtCursor at = parser_field_at(line, cursor);
    EXPECT_EQ(at.field, c.field);
    EXPECT_EQ(line.substr(at.start, at.end - at.start), c.bytes);
  }
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/reader.h"
#include "test_files.h"

namespace {

struct Line {
  LineKind kind;
  std::string symbol, dest, comp, jump, text;
  int64_t number;
};

std::vector<Line> parse_lines(const Source& source) {
  Parser parser;
  parser_open(&parser, source);
  std::vector<Line> lines;
  while (parser_has_more(&parser) && parser_advance(&parser)) {
    lines.push_back(
        {parser_line_kind(&parser), std::string(parser_symbol(&parser)),
         std::string(parser_dest(&parser)), std::string(parser_comp(&parser)),
         std::string(parser_jump(&parser)),
         std::string(parser_line_text(&parser)), parser_line_number(&parser)});
  }
  return lines;
}

bool operator==(const Line& a, const Line& b) {
  return a.kind == b.kind && a.symbol == b.symbol && a.dest == b.dest &&
         a.comp == b.comp && a.jump == b.jump && a.text == b.text &&
         a.number == b.number;
}

// The lines of the text held in memory, which must be the lines of the same
// bytes read from a file.
std::vector<Line> parse_all(std::string_view text) {
  const std::string path = scratch_path(".asm");
  FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return {};
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  const std::vector<Line> lines = parse_lines(memory_source(text));
  EXPECT_TRUE(lines == parse_lines(Source{path.c_str(), nullptr, 0}));
  return lines;
}

TEST(Parser, SplitsFields) {
  const struct {
    const char* line;
    LineKind kind;
    const char *symbol, *dest, *comp, *jump;
  } CASES[] = {
      {"   // just a comment", LINE_NONE, "", "", "", ""},
      {"", LINE_NONE, "", "", "", ""},
      {" \t ", LINE_NONE, "", "", "", ""},
      {"  A M = D + 1   // add", LINE_C, "", "AM", "D+1", ""},
      {"0;JMP", LINE_C, "", "", "0", "JMP"},
      {"D=M;JGT", LINE_C, "", "D", "M", "JGT"},
      {"D;JGT=M", LINE_C, "", "D;JGT", "M", ""},
      {"A=D=M", LINE_C, "", "A", "D=M", ""},
      {"D=", LINE_C, "", "D", "", ""},
      {"@ 12", LINE_A, "12", "", "", ""},
      {"@", LINE_A, "", "", "", ""},
      {"@x y z", LINE_A, "xyz", "", "", ""},
      {"(LOOP", LINE_LABEL, "LOOP", "", "", ""},
      {"(LOOP)", LINE_LABEL, "LOOP", "", "", ""},
      {"( LOOP ) // x", LINE_LABEL, "LOOP", "", "", ""},
      {"(LOOP)xyz", LINE_LABEL, "LOOP", "", "", ""},
      {"()", LINE_LABEL, "", "", "", ""},
      {"/ / x", LINE_C, "", "", "//x", ""},
      {"D=M//c;JMP", LINE_C, "", "D", "M", ""},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.line);
    const std::vector<Line> lines = parse_all(std::string(c.line) + "\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, c.kind);
    EXPECT_EQ(lines[0].symbol, c.symbol);
    EXPECT_EQ(lines[0].dest, c.dest);
    EXPECT_EQ(lines[0].comp, c.comp);
    EXPECT_EQ(lines[0].jump, c.jump);
    EXPECT_EQ(lines[0].text, c.line);
  }
}

TEST(Parser, CountsEveryPhysicalLine) {
  const std::vector<Line> lines = parse_all("@1\n\n// c\nD=A");
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].number, static_cast<int64_t>(i + 1));
  EXPECT_EQ(lines[3].comp, "A");  // a last line without a line end
}

TEST(Parser, LastLineWithoutLineEndKeepsItsText) {
  // Longer than what precedes it, and longer than a read, so the bytes it
  // is kept in move while it is read.
  for (const std::string& last :
       {std::string("AMD=D+1;JMP"), "// " + std::string(100000, 'x')}) {
    SCOPED_TRACE(last.size());
    const std::vector<Line> lines = parse_all("@1\n" + last);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, last);
  }
}

TEST(Parser, EmptyFileHasNoLines) {
  EXPECT_TRUE(parse_all("").empty());
}

TEST(Parser, LineEnds) {
  // CR LF is one line end; any other CR is text.
  const std::vector<Line> crlf = parse_all("D=M\r\n@5\r\n");
  ASSERT_EQ(crlf.size(), 2u);
  EXPECT_EQ(crlf[0].comp, "M");
  EXPECT_EQ(crlf[1].symbol, "5");

  const std::vector<Line> lone = parse_all("D=M\rA=D\n0;JMP\r");
  ASSERT_EQ(lone.size(), 2u);
  EXPECT_EQ(lone[0].comp, "M\rA=D");
  EXPECT_EQ(lone[1].jump, "JMP\r");

  const std::vector<Line> cr_cr_lf = parse_all("D=M\r\r\n");
  ASSERT_EQ(cr_cr_lf.size(), 1u);
  EXPECT_EQ(cr_cr_lf[0].comp, "M\r");
}

TEST(Parser, ByteZeroEndsTheLineText) {
  const std::vector<Line> lines = parse_all(std::string("@7\0junk\nD=A\n", 12));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].symbol, "7");
  EXPECT_EQ(lines[0].text, "@7");
  EXPECT_EQ(lines[1].number, 2);
}

TEST(Parser, ControlZIsAnOrdinaryByte) {
  const std::vector<Line> lines = parse_all("@1\n\x1a\n@2\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].comp, "\x1a");
  EXPECT_EQ(lines[2].symbol, "2");
}

TEST(Parser, LongLinesStayWhole) {
  // Longer than any read buffer, so the line is put together across reads.
  const std::string comment = "// " + std::string(200000, 'x');
  const std::string name = std::string(150000, 'a');
  const std::vector<Line> lines =
      parse_all(comment + "\n@" + name + "b\n@" + name + "c\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].kind, LINE_NONE);
  EXPECT_EQ(lines[0].text, comment);
  EXPECT_EQ(lines[1].symbol, name + "b");
  EXPECT_EQ(lines[2].symbol, name + "c");
  EXPECT_EQ(lines[2].number, 3);
}

// Columns are counted in the line as read, blanks and all, where the
// cleaned text has none.
TEST(Parser, ColumnsOfFields) {
  const struct {
    const char* line;
    const char* field;  // dest, comp, jump or symbol
    int64_t column;
  } CASES[] = {
      {"  D=X+1", "comp", 5},   {"D=M;JMPP", "jump", 5},
      {"\t@12a", "symbol", 3},  {"A M = D + 1", "comp", 7},
      {"D=", "comp", 3},        {"D = // c", "comp", 4},
      {"@", "symbol", 2},       {"  ( L ) x", "symbol", 5},
      {"0 ; J M P", "jump", 5}, {"d=M", "dest", 1},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.line);
    const std::string text = std::string(c.line) + "\n";
    Parser parser;
    parser_open(&parser, memory_source(text));
    ASSERT_TRUE(parser_advance(&parser));
    const std::string field = c.field;
    const std::string_view view = field == "dest"   ? parser_dest(&parser)
                                  : field == "comp" ? parser_comp(&parser)
                                  : field == "jump" ? parser_jump(&parser)
                                                    : parser_symbol(&parser);
    EXPECT_EQ(parser_column(&parser, view), c.column);
  }
}

TEST(Parser, LabelShapes) {
  Parser parser;
  const std::string text = "(A)\n(B\n(C)x\n( D ) // c\n";
  parser_open(&parser, memory_source(text));
  const LabelShape expected[] = {LABEL_CLOSED, LABEL_UNCLOSED, LABEL_TEXT_AFTER,
                                 LABEL_CLOSED};
  for (LabelShape shape : expected) {
    ASSERT_TRUE(parser_advance(&parser));
    EXPECT_EQ(parser_label_shape(&parser), shape) << parser_line_text(&parser);
  }
}

TEST(Parser, QuietOpenOfAMissingFileFails) {
  Parser parser;
  EXPECT_FALSE(parser_open_quiet(&parser, {"/nonexistent/p.asm", nullptr, 0}));
}

TEST(ParserDeathTest, MissingSourceIsReported) {
  Parser parser;
  EXPECT_EXIT(parser_open(&parser, Source{"/nonexistent/prog.asm", nullptr, 0}),
              testing::ExitedWithCode(255),
              "^Could not open input file \"/nonexistent/prog.asm\": No such "
              "file or directory\n$");
}

}  // namespace

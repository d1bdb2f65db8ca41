#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include <algorithm>
#include <cstring>
#include <memory>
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

std::vector<Line> parse_lines(SourceText source) {
  Parser parser;
  parser_open(&parser, source);
  std::vector<Line> lines;
  while (parser_advance(&parser)) {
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
  file = std::fopen(path.c_str(), "rb");
  SourceBytes read;
  EXPECT_EQ(source_read(file, &read), 0);
  std::fclose(file);
  EXPECT_EQ(std::string_view(read.data.get(), read.size), text);
  const std::vector<Line> lines = parse_lines(source_text(text));
  EXPECT_TRUE(lines == parse_lines(source_text(read)));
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

// The field of the current line that a table of cases names.
std::string_view field_named(const Parser* parser, const std::string& name) {
  return name == "dest"   ? parser_dest(parser)
         : name == "comp" ? parser_comp(parser)
         : name == "jump" ? parser_jump(parser)
                          : parser_symbol(parser);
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
    parser_open(&parser, source_text(text));
    ASSERT_TRUE(parser_advance(&parser));
    const std::string_view view = field_named(&parser, c.field);
    EXPECT_EQ(parser_column(&parser, view), c.column);
  }
}

TEST(Parser, LabelShapes) {
  Parser parser;
  const std::string text = "(A)\n(B\n(C)x\n( D ) // c\n";
  parser_open(&parser, source_text(text));
  const LabelShape expected[] = {LABEL_CLOSED, LABEL_UNCLOSED, LABEL_TEXT_AFTER,
                                 LABEL_CLOSED};
  for (LabelShape shape : expected) {
    ASSERT_TRUE(parser_advance(&parser));
    EXPECT_EQ(parser_label_shape(&parser), shape) << parser_line_text(&parser);
  }
}

// A range runs from a field's first byte to just after its last, blanks
// inside it included.
TEST(Parser, RangesOfFields) {
  const struct {
    const char* line;
    const char* field;
    int64_t column, end_column;
  } CASES[] = {
      {"D=m+1", "comp", 3, 6},       {"0; JMP X", "jump", 4, 9},
      {"  ( L ) x", "symbol", 5, 6}, {"@ x y z // c", "symbol", 3, 8},
      {"D=", "comp", 3, 3},          {"@", "symbol", 2, 2},
      {"\tAM=M-1", "comp", 5, 8},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.line);
    const std::string text = std::string(c.line) + "\n";
    Parser parser;
    parser_open(&parser, source_text(text));
    ASSERT_TRUE(parser_advance(&parser));
    const std::string_view view = field_named(&parser, c.field);
    int64_t column = 0, end_column = 0;
    parser_field_range(&parser, view, &column, &end_column);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(end_column, c.end_column);
  }
}

// Skimming a line gives the kind and the text that reading it whole does.
TEST(Parser, SkimmingAgreesWithReading) {
  const std::string text = std::string(
      "   // c\n\n \t \n@1\n  D=M // x\n(L)\n/ / x\n\t/\t/\n \0@2\n@3\0x\n"
      "D=A\r\n\r\n  ( L ) // c\n//\n/\nX\rY\n@\n(\n0;JMP",
      90);
  Parser skimmed, read;
  parser_open(&skimmed, source_text(text));
  parser_open(&read, source_text(text));
  while (parser_advance(&read)) {
    SCOPED_TRACE(parser_line_number(&read));
    ASSERT_TRUE(parser_skim(&skimmed));
    EXPECT_EQ(parser_line_kind(&skimmed), parser_line_kind(&read));
    EXPECT_EQ(parser_line_text(&skimmed), parser_line_text(&read));
  }
  EXPECT_FALSE(parser_skim(&skimmed));
}

// Reading on to a line counts the lines it passes without reading them,
// and lands where reading every line would: every line is a target, so
// that some end where a block of counted bytes ends.
TEST(Parser, ReadsOnToALine) {
  std::string long_text;
  for (int i = 1; i <= 300; ++i)
    long_text += (i % 7 == 0 ? "" : "@" + std::to_string(i)) + "\n";
  for (const std::string& text :
       {long_text, long_text + "D=A", std::string("a\nb"),
        std::string("a\nb\n"), std::string(""), std::string("\n\n\n")}) {
    for (int64_t target = 1; target <= 302; ++target) {
      SCOPED_TRACE(std::to_string(text.size()) + " " + std::to_string(target));
      Parser jumped, walked;
      parser_open(&jumped, source_text(text));
      parser_open(&walked, source_text(text));
      const bool found = parser_read_to(&jumped, target);
      while (walked.line_number < target && parser_advance(&walked)) {
      }
      EXPECT_EQ(found, walked.line_number == target);
      EXPECT_EQ(parser_line_number(&jumped), parser_line_number(&walked));
      if (found) {
        EXPECT_EQ(parser_line_text(&jumped), parser_line_text(&walked));
      }
      EXPECT_EQ(parser_advance(&jumped), parser_advance(&walked));
    }
  }
}

// A source that is not a regular file is read in chunks as long as it
// goes on.
TEST(Parser, ReadsAPipeWhole) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string text = std::string(200000, 'x') + "\n@1\n";
  FILE* writer = fdopen(ends[1], "wb");
  FILE* reader = fdopen(ends[0], "rb");
  std::thread feed([&] {
    std::fwrite(text.data(), 1, text.size(), writer);
    std::fclose(writer);
  });
  SourceBytes read;
  EXPECT_EQ(source_read(reader, &read), 0);
  feed.join();
  std::fclose(reader);
  EXPECT_EQ(std::string_view(read.data.get(), read.size), text);
}

// A line the scanner takes must be the line the parser reads: the same
// kind (a label closed as "(NAME)"), its token the parser's symbol or
// cleaned text (and a comment with no blank before it, for an @ or compute
// line), at the parser's column, and the next line where the parser's next
// line starts.
void expect_scanned_as_parsed(const ScannedLine& scanned,
                              const LineScanner& scanner,
                              const Parser& parser) {
  EXPECT_EQ(scanned.kind, parser_line_kind(&parser));
  EXPECT_EQ(scanner.line_number, parser_line_number(&parser));
  EXPECT_EQ(scanner.next, parser.next);
  if (scanned.kind == LINE_NONE) return;
  if (scanned.kind == LINE_LABEL) {
    EXPECT_EQ(parser_label_shape(&parser), LABEL_CLOSED);
  }
  const std::string_view token(scanned.token, scanned.length);
  const std::string_view field = scanned.kind == LINE_C
                                     ? parser_clean_text(&parser)
                                     : parser_symbol(&parser);
  const bool glued =
      scanned.kind != LINE_LABEL && token.find("//") != std::string_view::npos;
  EXPECT_EQ(glued ? token.substr(0, token.find("//")) : token, field);
  EXPECT_EQ(scanned.column, parser_column(&parser, field));
  const size_t low = std::min<size_t>(token.size(), 8);
  const size_t high = std::min<size_t>(token.size() - low, 8);
  EXPECT_EQ(scanned.packed[0], pack_bytes(token.data(), low));
  EXPECT_EQ(scanned.packed[1], pack_bytes(token.data() + low, high));
}

// Reads source line by line with the scanner where it takes a line and
// with the parser always, holding the one to the other; whether the
// scanner takes the first line is given back. The bytes are a copy of
// their own size, so that a checked build sees a read past their end.
bool scan_as_parsed(std::string_view source) {
  const std::unique_ptr<char[]> bytes(new char[source.size()]);
  std::memcpy(bytes.get(), source.data(), source.size());
  Parser parser;
  parser_open(&parser, SourceText{bytes.get(), source.size()});
  LineScanner scanner = scanner_at(&parser);
  bool first_scanned = false;
  for (int64_t line = 1;; ++line) {
    SCOPED_TRACE(line);
    ScannedLine scanned;
    const bool read = scanner_read(&scanner, &scanned);
    if (!parser_advance(&parser)) {
      EXPECT_FALSE(read);
      return first_scanned;
    }
    if (line == 1) first_scanned = read;
    if (read)
      expect_scanned_as_parsed(scanned, scanner, parser);
    else
      scanner_take_place(&scanner, parser);
  }
}

// Every case stands before lines of each shape: a scanner that runs past
// its line's end or takes the next line into it then reads what the
// parser does not. Each next line but the end of the source is followed by
// a plain program long enough for whole words to be read; the last lines
// of a source are the parser's.
TEST(Scanner, ReadsLinesAsTheParserDoes) {
  using namespace std::literals;
  const struct {
    std::string_view line;
    bool scanned;
  } CASES[] = {
      {"@SP\n"sv, true},
      {"    @R13\r\n"sv, true},
      {"\t@LOOP // back\n"sv, true},
      {"D=M\n"sv, true},
      {"  AM=M-1;JMP   \n"sv, true},
      {"0;JMP//no blank before the comment\n"sv, false},
      {"0;JMP//glued\n"sv, true},
      {"@SP//x\n"sv, true},
      {"@x /y\n"sv, false},
      {"@x //y\n"sv, true},
      {"D=M / 2\n"sv, false},
      {"(X//y)\n"sv, false},
      {"(LOOP)\n"sv, true},
      {"  (Main.f0$loop.0)  // a label\n"sv, true},
      {"(L) /x\n"sv, false},
      {"(a b)\n"sv, false},
      {"(LOOP\n"sv, false},
      {"(FOO \n"sv, false},
      {"(FOO\t// c\n"sv, false},
      {"(LOOP)x\n"sv, false},
      {"\n"sv, true},
      {"   \r\n"sv, true},
      {"// only a comment\n"sv, true},
      {"/ not a comment\n"sv, false},
      {"@a.very.long.name.of.more.than.sixteen.bytes\n"sv, true},
      {"@\n"sv, false},
      {"D = M\n"sv, false},
      {"@1\r@2\n"sv, false},
      {"\r@1\n"sv, false},
      {"@x\0y\n"sv, false},
      {"\0\n"sv, false},
      {"D=M\x80\n"sv, true},
      {"@1234567890123456789012345678901234567890123456789012345678901234567\n"sv,
       false},
  };
  const std::string_view NEXT_LINES[] = {"\n", "// c\n", "@1\n", ""};
  std::string program;
  for (int i = 0; i < 20; ++i)
    program += "@1\nD=A\n";
  for (const auto& c : CASES) {
    for (const std::string_view next : NEXT_LINES) {
      SCOPED_TRACE(std::string(c.line) + "before " + std::string(next));
      const bool at_end = next.empty();
      const std::string source =
          std::string(c.line) + std::string(next) + (at_end ? "" : program);
      EXPECT_EQ(scan_as_parsed(source), c.scanned && !at_end);
    }
  }
}

// Lines near the end of a source are the parser's: the scanner reads no
// word that reaches past the end.
TEST(Scanner, LeavesTheLastLinesToTheParser) {
  const std::string source = "@1\nD=A\n";
  Parser parser;
  parser_open(&parser, source_text(source));
  LineScanner scanner = scanner_at(&parser);
  ScannedLine scanned;
  EXPECT_FALSE(scanner_read(&scanner, &scanned));
}

}  // namespace

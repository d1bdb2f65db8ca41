/*
 * Checks the script reader, the runner and the report writers by giving them short texts and
 * comparing what comes back with exact expected texts. Cells, numbers, compare lines and reading
 * errors are tested by calling their functions directly. Whole scripts go through run_script,
 * which joins script_run to files kept in maps and to outputs kept in strings. A test fills
 * MemoryFiles with programs and compare files, runs the script, then looks at the result, the
 * shown texts and the files written. Tables of cases carry the edge cases, so a change of
 * behaviour usually means a change to a row and not to the loop below it.
 */
#include "script/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "script/script_internal.h"

namespace {

// ---- Files in memory, as the browser build keeps them.

struct MemoryFiles {
  // What memory_read can find. A test fills it before the run, and a name left out stands for a
  // file that does not exist.
  std::map<std::string, std::string> files;
  // What the script wrote, by name. memory_create hands out pointers to these strings, which stay
  // valid while other names are added because a std::map does not move its elements.
  std::map<std::string, std::string> written;
  std::map<std::string, bool> discarded;
};

// Looks the name up as the script spells it, with no folder joined to it. The reason given on a
// miss is the tail of the message that RunErrors expects: cannot read "none.asm": no such file.
bool memory_read(void* context, const std::string& name, std::string* bytes,
                 std::string* reason) {
  MemoryFiles* m = static_cast<MemoryFiles*>(context);
  auto found = m->files.find(name);
  if (found == m->files.end()) {
    *reason = "no such file";
    return false;
  }
  *bytes = found->second;
  return true;
}

// Accepts any name, even one that is also in files. The refusals that RunErrors expects for a file
// the script reads therefore come from the runner and not from this callback.
bool memory_create(void* context, const std::string& name, OutputFile* out,
                   std::string*) {
  MemoryFiles* m = static_cast<MemoryFiles*>(context);
  // The index adds the name when it is new, and clear empties it when an earlier run wrote it, so
  // the file starts empty either way, as ScriptFiles asks of create.
  m->written[name].clear();
  output_open_memory(out, &m->written[name]);
  return true;
}

// Records only that the runner asked for the discard and leaves the written text as it was.
void memory_discard(void* context, const std::string& name) {
  static_cast<MemoryFiles*>(context)->discarded[name] = true;
}

// What one run gave: the result and the texts of the two outputs, kept apart so that a test can
// tell a status line from an error.
struct Ran {
  ScriptResult result;
  std::string out;
  std::string err;
};

// Runs text under the fixed name t.tst, which is why the expected messages begin with it. The
// caller owns files and can read what was written after the call.
Ran run_script(MemoryFiles* files, const std::string& text,
               uint64_t max_ticks = SCRIPT_DEFAULT_MAX_TICKS,
               ScriptForm form = SCRIPT_CLASSIC) {
  Ran ran;
  OutputFile out;
  OutputFile err;
  // The outputs write into strings that belong to ran, so both are closed below before ran is
  // returned.
  output_open_memory(&out, &ran.out);
  output_open_memory(&err, &ran.err);
  const ScriptFiles callbacks{files, memory_read, memory_create,
                              memory_discard};
  // The false is quiet: a script that passes shows its line too, as PassesAndWrites expects.
  const ScriptOptions options{max_ticks, false, form};
  ran.result = script_run("t.tst", text, callbacks, options, &out, &err);
  output_close(&out);
  output_close(&err);
  return ran;
}

// The one column of "output-list WORD;".
OutputColumn column_of(const std::string& word) {
  Script script;
  script_read("output-list " + word + ";", &script);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot stand
  // in a function that returns one. The next line leaves by hand instead.
  EXPECT_FALSE(script.failed) << script.error.message;
  if (script.failed || script.commands.empty()) return OutputColumn{};
  return script.commands[0].columns.at(0);
}

// ---- Formats and header cells.

TEST(Script, Cells) {
  // A format is left blanks, width, right blanks. %D2.6.2 of 42 gives 2 blanks, 42 at the right of
  // 6, and 2 blanks. RAM and A are taken as signed 16 bits, so 0xFFFF shows as -1, while time
  // keeps its whole value. A number too wide for its column keeps its end: 12345 in 3 is 345, and
  // 0x0014 in 4 is 0014. %S is aligned to the left and keeps its start, and %B and %X pad on the
  // right when the width is more than their digits need.
  const struct {
    const char* column;
    int64_t value;
    const char* cell;
  } CASES[] = {
      {"RAM[0]%D2.6.2", 42, "      42  "},
      {"RAM[0]%D1.6.1", 0xFFFF, "     -1 "},
      {"RAM[0]%D1.6.1", 0x8000, " -32768 "},
      {"RAM[0]%D0.3.0", 12345, "345"},  // narrower than the value: its end
      {"RAM[0]%D0.1.0", 0xFFFF, "1"},
      {"RAM[0]%B1.16.1", 5, " 0000000000000101 "},
      {"RAM[0]%B0.4.0", 0xFFF5, "0101"},
      {"RAM[0]%B0.18.0", 1, "0000000000000001  "},
      {"RAM[0]%X1.6.1", 0x14, " 0x0014 "},
      {"RAM[0]%X1.4.1", 0x14, " 0014 "},
      {"RAM[0]%X0.2.0", 0xABCD, "CD"},
      {"RAM[0]%X0.8.0", 0xABCD, "0xABCD  "},
      {"RAM[0]%S1.6.1", 0xFFFF, " -1     "},
      {"time%S1.4.1", 123456, " 1234 "},  // text keeps its start
      {"time%D1.8.1", 123456, "   123456 "},
      {"A%D1.6.1", 0xFFFF, "     -1 "},     // A is 16 bits
      {"RAM[0]", 3, " 0000000000000011 "},  // no format: B1.16.1
  };
  for (const auto& c : CASES) {
    // Adds the case's text to a failure, which otherwise shows only the line of the shared check.
    SCOPED_TRACE(c.column);
    EXPECT_EQ(script_cell(column_of(c.column), c.value), c.cell);
  }
}

TEST(Script, HeaderCells) {
  // The name is centred in left + width + right, with no regard to where the values stand. RAM[11]
  // has 7 letters in 1 + 6 + 1 = 8, and the odd blank goes to the right. RAM[3006] has 9 letters,
  // so its closing bracket is cut off.
  const struct {
    const char* column;
    const char* header;
  } CASES[] = {
      {"RAM[0]%D2.6.2", "  RAM[0]  "},
      {"RAM[11]%D1.6.1", "RAM[11] "},  // the extra space on the right
      {"RAM[256]%D2.6.2", " RAM[256] "},
      {"RAM[3006]%D1.6.1", "RAM[3006"},  // cut to l + w + r
      {"RAM[256]%D1.6.1", "RAM[256]"},
      {"A%X0.1.0", "A"},
      {"PC%D0.4.0", " PC "},
      {"time%S0.1.0", "t"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(script_header_cell(column_of(c.column)), c.header);
  }
}

// ---- Numbers and the comparison.

TEST(Script, Numbers) {
  // A sign may stand after %D as well as before plain digits. A prefix or a sign with no digits is
  // refused, as is a digit outside the base, such as the 2 in %B102.
  const struct {
    const char* text;
    bool good;
    int64_t value;
  } CASES[] = {
      {"256", true, 256},       {"-1", true, -1},
      {"-32123", true, -32123}, {"%X1F", true, 31},
      {"%Xff", true, 255},      {"%B101", true, 5},
      {"%D-7", true, -7},       {"%D12", true, 12},
      {"%B102", false, 0},      {"%Q1", false, 0},
      {"%X", false, 0},         {"-", false, 0},
      {"12a", false, 0},        {"99999999999999999999999", false, 0},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.text);
    int64_t value = 0;
    EXPECT_EQ(script_number(c.text, &value), c.good);
    // The value is compared only for a good number, since script_number promises nothing about it
    // when it returns false.
    if (c.good) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(Script, LineMatches) {
  // Cells are counted from 0, so a difference in the second column gives 1. A written row with one
  // cell too many differs at the first extra cell, while an empty expected line has no cells to
  // point at and gives -1. For rows that match, the cell column is not checked.
  const struct {
    const char* expected;
    const char* written;
    bool match;
    int cell;
  } CASES[] = {
      {"|   1 |   2 |", "|   1 |   2 |", true, -1},
      {"|   1 |   2 |", "|   1 |   3 |", false, 1},
      {"|   1 |   2 |", "|  1  |   2 |", false, 0},  // spaces count
      {"| *** |   2 |", "|  17 |   2 |", true, -1},
      {"|*|   2 |", "|  17 |   2 |", true, -1},  // any width
      {"| *** |   2 |", "|  17 |   3 |", false, 1},
      {"| * * |   2 |", "|  17 |   2 |", false, 0},  // not only stars
      {"|     |   2 |", "|  17 |   2 |", false, 0},
      {"|   1 |", "|   1 |   2 |", false, 1},
      {"", "|   1 |", false, -1},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(std::string(c.expected) + " / " + c.written);
    // Neither an index nor -1, so a mismatch that leaves cell unset is caught.
    int cell = -7;
    EXPECT_EQ(script_line_matches(c.expected, c.written, &cell), c.match);
    if (!c.match) {
      EXPECT_EQ(cell, c.cell);
    }
  }
}

TEST(Script, CompareLines) {
  const std::vector<std::string> crlf = script_compare_lines("|a|\r\n|b|\r\n");
  EXPECT_EQ(crlf, (std::vector<std::string>{"|a|", "|b|"}));
  const std::vector<std::string> open = script_compare_lines("|a|\n|b|");
  EXPECT_EQ(open, (std::vector<std::string>{"|a|", "|b|"}));
  // An empty file has no lines, not one empty line. MissingAndExtraLines relies on this: with an
  // empty compare file the header is already a line too many.
  EXPECT_TRUE(script_compare_lines("").empty());
}

// ---- Errors of the script, with their places.

TEST(Script, ReadErrors) {
  const struct {
    const char* text;
    ScriptCode code;
    int64_t line;
    int64_t column;
    const char* suggestion;
  } CASES[] = {
      {"load M.asm,\n\n\n   tickrock;", SCRIPT_UNKNOWN_COMMAND, 4, 4,
       "ticktock"},
      {"xyzzy;", SCRIPT_UNKNOWN_COMMAND, 1, 1, ""},
      {"repeat 2 {\n  tick;\n}", SCRIPT_TICK_OR_TOCK, 2, 3, "ticktock"},
      {"tock;", SCRIPT_TICK_OR_TOCK, 1, 1, "ticktock"},
      {"ticktock", SCRIPT_MISSING_SEPARATOR, 1, 9, ""},
      {"repeat 2 { ticktock }", SCRIPT_MISSING_SEPARATOR, 1, 20, ""},
      {"output-list RAM[0]%D1.6.1\noutput;", SCRIPT_MISSING_SEPARATOR, 1, 26,
       ""},
      {"load M.txt;", SCRIPT_BAD_PROGRAM_NAME, 1, 6, ""},
      {"load ;", SCRIPT_EXPECTED_FILE_NAME, 1, 6, ""},
      {"output-file a/b.out;", SCRIPT_UNEXPECTED_CHARACTER, 1, 14, ""},
      {"set time 1;", SCRIPT_CANNOT_SET, 1, 5, ""},
      {"set M 1;", SCRIPT_CANNOT_SET, 1, 5, ""},
      {"set PCC 1;", SCRIPT_CANNOT_SET, 1, 5, "PC"},
      {"set RAM[24577] 1;", SCRIPT_BAD_ADDRESS, 1, 5, ""},
      {"set RAM[x] 1;", SCRIPT_BAD_ADDRESS, 1, 5, ""},
      {"set A %B2;", SCRIPT_BAD_NUMBER, 1, 7, ""},
      {"set A ;", SCRIPT_BAD_NUMBER, 1, 7, ""},
      {"output-list RAM[0]%D1.6;", SCRIPT_BAD_FORMAT, 1, 19, ""},
      {"output-list RAM[0]%D1.0.1;", SCRIPT_BAD_FORMAT, 1, 19, ""},
      {"output-list RAM[0]%Y1.6.1;", SCRIPT_BAD_FORMAT, 1, 19, ""},
      {"output-list Q%D1.6.1;", SCRIPT_UNKNOWN_VARIABLE, 1, 13, ""},
      {"output-list tme;", SCRIPT_UNKNOWN_VARIABLE, 1, 13, "time"},
      {"output-list ;", SCRIPT_UNKNOWN_VARIABLE, 1, 13, ""},
      {"repeat -2 { ticktock; }", SCRIPT_BAD_COUNT, 1, 8, ""},
      {"repeat 2 ticktock;", SCRIPT_EXPECTED_BLOCK, 1, 10, ""},
      {"while A { ticktock; }", SCRIPT_EXPECTED_OPERATOR, 1, 9, ""},
      {"while A <> { ticktock; }", SCRIPT_EXPECTED_OPERATOR, 1, 12, ""},
      {"while A => 1 { ticktock; }", SCRIPT_EXPECTED_OPERATOR, 1, 9, ""},
      {"repeat 2 {\n  repeat {\n ticktock;\n}", SCRIPT_UNCLOSED_BLOCK, 1, 1,
       ""},
      {"ticktock; }", SCRIPT_UNMATCHED_CLOSE, 1, 11, ""},
      {"ticktock; /* never\n closed", SCRIPT_UNCLOSED_COMMENT, 1, 11, ""},
      {"echo \"open\n\";", SCRIPT_UNCLOSED_TEXT, 1, 6, ""},
      {"echo hello;", SCRIPT_EXPECTED_TEXT, 1, 6, ""},
      {"; ticktock;", SCRIPT_EXPECTED_COMMAND, 1, 1, ""},
      {"ticktock; @", SCRIPT_UNEXPECTED_CHARACTER, 1, 11, ""},
      {"/* a\n b */ ticktock; # x", SCRIPT_UNEXPECTED_CHARACTER, 2, 17, ""},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.text);
    Script script;
    script_read(c.text, &script);
    // Fatal, because the fields of error mean something only when the reading failed.
    ASSERT_TRUE(script.failed);
    // Names are compared so that a failure prints words and not numbers. EXPECT_EQ compares two
    // const char* by address, so this relies on script_code_name giving the same pointer for the
    // same code.
    EXPECT_EQ(script_code_name(script.error.code), script_code_name(c.code));
    EXPECT_EQ(script.error.line, c.line);
    EXPECT_EQ(script.error.column, c.column);
    EXPECT_EQ(script.error.suggestion, c.suggestion);
  }
}

// Loops nest deep enough for any script, and no deeper than the stack
// that reads, runs and frees them allows.
TEST(Script, LoopsNestToTheirLimit) {
  // 100 is the deepest nesting accepted and 101 the first refused. 100000 shows that the reader
  // stops at the limit and does not descend through the whole text first.
  for (int depth : {100, 101, 100000}) {
    SCOPED_TRACE(depth);
    std::string text;
    for (int i = 0; i < depth; ++i)
      text += "repeat 1 {\n";
    text += "ticktock;";
    for (int i = 0; i < depth; ++i)
      text += "}";
    Script script;
    script_read(text, &script);
    EXPECT_EQ(script.failed, depth > 100);
    // Only the accepted depth is run as well, so that running and freeing the nested commands are
    // exercised at the limit, not just reading them.
    if (depth == 100) {
      MemoryFiles files;
      EXPECT_EQ(run_script(&files, text).result.outcome, OUTCOME_PASSED);
      continue;
    }
    // The expected side is a std::string, which makes this a comparison of texts; two const char*
    // would be compared by address.
    EXPECT_EQ(script_code_name(script.error.code), std::string("too-deep"));
    // Each repeat opens on a line of its own, so the line number is the depth of the loop that was
    // refused. It is 101 for both depths, since reading ends at the first loop too many.
    EXPECT_EQ(script.error.line, 101);
    EXPECT_EQ(script.error.column, 1);
    EXPECT_EQ(script.error.message, "loops nest at most 100 deep");
  }
}

// A script's name may hold a line feed, which the shown lines escape as
// they do any control, so that no name can pass for a line of the report.
TEST(Script, NamesShowLineFeedsEscaped) {
  // The counts are the line feeds a correct report has: one for a status line or a classic error,
  // three for the GNU form with its source line and caret, four for a failure with its
  // explanation. A raw line feed from the name would add to them.
  const struct {
    const char* text;
    ScriptForm form;
    size_t lines;
  } CASES[] = {
      {"ticktock;", SCRIPT_CLASSIC, 1},
      {"tickrock;", SCRIPT_CLASSIC, 1},
      {"tickrock;", SCRIPT_GNU, 3},
      {"output-list A; output;", SCRIPT_CLASSIC, 1},
      {"compare-to x.cmp; output-list A; output;", SCRIPT_CLASSIC, 4},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.text);
    MemoryFiles files;
    files.files = {{"x.cmp", "|A|\n"}};
    const ScriptFiles callbacks{&files, memory_read, memory_create,
                                memory_discard};
    std::string shown;
    OutputFile out;
    output_open_memory(&out, &shown);
    const ScriptOptions options{10, false, c.form};
    // Called directly because run_script fixes the name. Both outputs are the same file, so the
    // count covers the status lines and the errors together.
    script_run("a\nb.tst", c.text, callbacks, options, &out, &out);
    output_close(&out);
    EXPECT_EQ(static_cast<size_t>(std::count(shown.begin(), shown.end(), '\n')),
              c.lines)
        << shown;
    EXPECT_EQ(shown.find("a\nb.tst"), std::string::npos) << shown;
  }
}

// A number of digits only is refused for its size, and says so.
TEST(Script, NumbersTooLargeSaySo) {
  // 18446744073709551616 is 2^64, one more than a uint64_t count can hold. The last case keeps the
  // two messages apart: 12a holds a letter, so it is not a number at all, whatever its size.
  const struct {
    const char* text;
    const char* message;
  } CASES[] = {
      {"repeat 18446744073709551616 { ticktock; }",
       "repeat's count \"18446744073709551616\" is too large"},
      {"set D -99999999999999999999;",
       "\"-99999999999999999999\" is too large a number"},
      {"set D %XFFFFFFFFFFFFFFFFF;",
       "\"%XFFFFFFFFFFFFFFFFF\" is too large a number"},
      {"while time < 99999999999999999999 { ticktock; }",
       "\"99999999999999999999\" is too large a number"},
      {"set D 12a;",
       "\"12a\" is not a number: decimal, or %X, %B or %D before its digits"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.text);
    Script script;
    script_read(c.text, &script);
    ASSERT_TRUE(script.failed);
    EXPECT_EQ(script.error.message, c.message);
  }
}

TEST(Script, ReadsCommandsAndComments) {
  Script script;
  script_read(
      "// a comment\r\nload Mult.asm, /* inline */ output-file Mult.out;\r\n"
      "output-list RAM[0]%D2.6.2 A%X1.6.1!\r\n"
      "set RAM[2] -1, set A %X7FFF; set PC 0;\r\n"
      "repeat 3 { ticktock; ticktock; }\r\n"
      "repeat { repeat 2 { ticktock; } output; }\r\n"
      "while RAM[0]<>0 { ticktock; }\r\n"
      "echo \"done; really\"; clear-echo;",
      &script);
  ASSERT_FALSE(script.failed) << script.error.message;
  // Only commands at the top are counted; those inside a loop are in its body. The three set
  // commands stand at 3 to 5, the loops at 6 to 8. The count is fatal because the lines below
  // index into the list.
  ASSERT_EQ(script.commands.size(), 11u);
  EXPECT_EQ(script.commands[0].text, "Mult.asm");
  EXPECT_EQ(script.commands[2].columns.size(), 2u);
  EXPECT_EQ(script.commands[3].value, 0xFFFF);  // taken to 16 bits
  EXPECT_EQ(script.commands[4].value, 0x7FFF);
  EXPECT_EQ(script.commands[6].count, 3u);
  EXPECT_EQ(script.commands[6].ticks, 2u);  // only ticktocks: run at once
  EXPECT_TRUE(script.commands[7].forever);
  // Zero because the body is not made of ticktocks alone: it holds a loop and an output, so its
  // commands have to be run one by one.
  EXPECT_EQ(script.commands[7].ticks, 0u);
  EXPECT_EQ(script.commands[7].body[0].ticks, 1u);
  EXPECT_EQ(script.commands[8].op, OP_NE);
  // The semicolon inside the quotes does not end the command, and the quotes are not part of the
  // text.
  EXPECT_EQ(script.commands[9].text, "done; really");
}

// ---- Running.

// Mult's loop, small: RAM[2] = RAM[0] * RAM[1].
constexpr char MULT[] =
    "@2\nM=0\n(LOOP)\n@1\nD=M\n@END\nD;JEQ\n@0\nD=M\n@2\nM=M+D\n@1\nM=M-1\n"
    "@LOOP\n0;JMP\n(END)\n@END\n0;JMP\n";

// RAM[2] starts at -1, so the 12 in the row also shows that the program cleared it first. The loop
// takes 12 instructions a pass: 2 to begin, 4 * 12 for the passes and 4 for the last test make 54,
// and the rest of the 100 ticks go round at END. RAM[1] is the loop's counter and ends at 0.
constexpr char MULT_TST[] =
    "load m.asm, output-file m.out, compare-to m.cmp,\n"
    "output-list RAM[0]%D2.6.2 RAM[1]%D2.6.2 RAM[2]%D2.6.2;\n"
    "set RAM[0] 3, set RAM[1] 4, set RAM[2] -1;\n"
    "repeat 100 { ticktock; }\n"
    "output;\n";

// Ends its first line with CR LF and its last with nothing, while the output file has LF after
// both. The match depends on script_compare_lines dropping these differences.
constexpr char MULT_CMP[] =
    "|  RAM[0]  |  RAM[1]  |  RAM[2]  |\r\n"
    "|       3  |       0  |      12  |";

TEST(Script, PassesAndWrites) {
  MemoryFiles files;
  files.files = {{"m.asm", MULT}, {"m.cmp", MULT_CMP}};
  const Ran ran = run_script(&files, MULT_TST);
  EXPECT_EQ(ran.result.outcome, OUTCOME_PASSED) << ran.out << ran.err;
  // The header row is compared like any other, so one output gives two lines.
  EXPECT_EQ(ran.result.lines_compared, 2);
  EXPECT_EQ(ran.result.ticks, 100u);
  EXPECT_EQ(files.written["m.out"],
            "|  RAM[0]  |  RAM[1]  |  RAM[2]  |\n"
            "|       3  |       0  |      12  |\n");
  EXPECT_EQ(ran.out, "t.tst: passed (2 lines compared, 100 ticks)\n");
  EXPECT_EQ(ran.err, "");
}

TEST(Script, FailureNamesTheWriter) {
  MemoryFiles files;
  files.files = {{"m.asm", MULT},
                 {"m.cmp",
                  "|  RAM[0]  |  RAM[1]  |  RAM[2]  |\n"
                  "|       3  |       0  |      13  |\n"}};
  const Ran ran = run_script(&files, MULT_TST);
  ASSERT_EQ(ran.result.outcome, OUTCOME_FAILED);
  const ScriptFailure& f = ran.result.failure;
  EXPECT_EQ(f.line, 2);
  EXPECT_EQ(f.column, "RAM[2]");
  EXPECT_EQ(f.expected_cell, "      13  ");
  EXPECT_EQ(f.written_cell, "      12  ");
  EXPECT_EQ(f.writer, WRITER_PROGRAM);
  EXPECT_EQ(f.writer_place.pc, 9);
  EXPECT_EQ(f.writer_place.line, 11);
  EXPECT_EQ(f.writer_place.text, "M=M+D");
  // The row that failed is written all the same.
  EXPECT_EQ(files.written["m.out"].size(), 70u);
  EXPECT_NE(ran.out.find("RAM[2] was last written at tick "),
            std::string::npos);
  EXPECT_NE(ran.out.find("by ROM 9, line 11 of m.asm: M=M+D"),
            std::string::npos);
}

// After a second load, a word the first program wrote is explained in
// the first program's lines.
TEST(Script, WriterOfAnEarlierProgram) {
  // The first program stores 5 in RAM[2], the second 9 in RAM[3]. The row therefore reads 5 and 9,
  // and the two compare files are wrong in one or both cells so that each writer is asked for in
  // turn.
  MemoryFiles files;
  files.files = {{"p1.asm", "@5\nD=A\n@2\nM=D\n(E)\n@E\n0;JMP\n"},
                 {"p2.asm", "// other\n@9\nD=A\n@3\nM=D\n(E)\n@E\n0;JMP\n"},
                 {"lt.cmp", "|RAM[2]|RAM[3]|\n|    6 |    8 |\n"}};
  const char* script =
      "load p1.asm, compare-to lt.cmp, output-list RAM[2]%D1.4.1 "
      "RAM[3]%D1.4.1;\nrepeat 4 { ticktock; }\n"
      "load p2.asm, set PC 0, repeat 4 { ticktock; } output;\n";
  const Ran ran = run_script(&files, script);
  EXPECT_EQ(ran.result.outcome, OUTCOME_FAILED);
  const ScriptFailure& f = ran.result.failure;
  EXPECT_EQ(f.column, "RAM[2]");
  // M=D is the fourth instruction of the first program, and each ticktock runs one instruction.
  EXPECT_EQ(f.writer_tick, 4u);
  EXPECT_EQ(f.writer_place.file, "p1.asm");
  EXPECT_EQ(f.writer_place.line, 4);
  EXPECT_EQ(f.writer_place.text, "M=D");
  // The place where the machine stood is in the program loaded last, even though the value was
  // written by the earlier one.
  EXPECT_EQ(f.at.file, "p2.asm");
  // With RAM[2] now right, the first cell that differs is RAM[3]. The clock runs on over the
  // second load, so its write falls at tick 4 + 4 = 8.
  files.files["lt.cmp"] = "|RAM[2]|RAM[3]|\n|    5 |    8 |\n";
  // Binding the reference to a member of the returned Ran keeps the whole Ran alive to the end of
  // the test.
  const ScriptFailure& g = run_script(&files, script).result.failure;
  EXPECT_EQ(g.writer_tick, 8u);
  EXPECT_EQ(g.writer_place.file, "p2.asm");
  EXPECT_EQ(g.writer_place.line, 5);
}

TEST(Script, Writers) {
  // A register or a word of RAM set by the script names that set, and a word nobody wrote has no
  // writer. The PC has nothing to say even after a set, because it is not followed.
  const struct {
    const char* script;
    WriterKind writer;
    int64_t set_line;
  } CASES[] = {
      {"output-list RAM[5]%D1.6.1;\nset RAM[5] 3;\noutput;", WRITER_SCRIPT, 2},
      {"output-list RAM[6]%D1.6.1;\noutput;", WRITER_NONE, 0},
      {"output-list D%D1.6.1;\nset D 3;\noutput;", WRITER_SCRIPT, 2},
      {"output-list PC%D1.6.1;\nset PC 3;\noutput;", WRITER_UNKNOWN, 0},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.script);
    MemoryFiles files;
    // The star lets any header through, and the second line can match no number, so each case
    // fails at its row and asks who wrote the value.
    files.files = {{"x.cmp", "|*|\n| wrong |\n"}};
    const Ran ran =
        run_script(&files, std::string("compare-to x.cmp;\n") + c.script);
    ASSERT_EQ(ran.result.outcome, OUTCOME_FAILED) << ran.err;
    EXPECT_EQ(ran.result.failure.writer, c.writer);
    // The compare-to put before the script takes a line of its own, which moves each set down by
    // one. 0 means that no set is named and must not be moved.
    EXPECT_EQ(ran.result.failure.set_line,
              c.set_line == 0 ? 0 : c.set_line + 1);
  }
}

// Each line of the compare file is met as the rows are written.
TEST(Script, MissingAndExtraLines) {
  const struct {
    const char* compare;
    ScriptOutcome outcome;
    int64_t line;
    bool missing_expected;
    bool missing_written;
  } CASES[] = {
      {"|RAM[0]|\n|     0|\n", OUTCOME_PASSED, 0, false, false},
      {"|RAM[0]|\n|     0|", OUTCOME_PASSED, 0, false, false},
      {"|RAM[0]|\n|     0|\n|     0|\n", OUTCOME_FAILED, 3, false, true},
      {"|RAM[0]|\n", OUTCOME_FAILED, 2, true, false},
      {"", OUTCOME_FAILED, 1, true, false},
      {"|RAM[1]|\n|     0|\n", OUTCOME_FAILED, 1, false, false},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.compare);
    MemoryFiles files;
    files.files = {{"x.cmp", c.compare}};
    const Ran ran = run_script(
        &files, "compare-to x.cmp, output-list RAM[0]%D0.6.0; output;");
    EXPECT_EQ(ran.result.outcome, c.outcome) << ran.out;
    // A script that passed leaves the failure at its defaults, so there is nothing to look at.
    if (c.outcome != OUTCOME_FAILED) continue;
    EXPECT_EQ(ran.result.failure.line, c.line);
    EXPECT_EQ(ran.result.failure.missing_expected, c.missing_expected);
    EXPECT_EQ(ran.result.failure.missing_written, c.missing_written);
  }
}

// Loops nest; a loop of ticktocks alone runs as many at once.
TEST(Script, LoopsAndClock) {
  // A while tests its condition before each pass and not inside one: with two ticktocks a pass and
  // time <= 7, passes begin at 0, 2, 4 and 6, and the clock ends at 8. RAM is compared as signed
  // 16 bits, so 65535 equals -1 and -5 is below 0. Nested counts multiply: 3 * (4 + 1) is 15.
  const struct {
    const char* script;
    uint64_t ticks;
    const char* row;
  } CASES[] = {
      {"repeat 3 { repeat 4 { ticktock; } ticktock; }", 15, "|   15|"},
      {"repeat 2 { repeat 3 { repeat 5 { ticktock; } } }", 30, "|   30|"},
      {"while time < 7 { ticktock; }", 7, "|    7|"},
      {"while time <= 7 { ticktock; ticktock; }", 8, "|    8|"},
      {"set RAM[0] 3; while RAM[0] > 0 { set RAM[0] 0; }", 0, "|    0|"},
      {"set RAM[0] -5; while RAM[0] < 0 { ticktock; set RAM[0] 0; }", 1,
       "|    1|"},
      {"set RAM[0] 65535; while RAM[0] = -1 { ticktock; set RAM[0] 1; }", 1,
       "|    1|"},
      {"repeat 0 { ticktock; }", 0, "|    0|"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.script);
    MemoryFiles files;
    const Ran ran =
        run_script(&files, std::string("output-file o.out;\n") + c.script +
                               "\noutput-list time%D0.5.0; output;");
    EXPECT_EQ(ran.result.outcome, OUTCOME_PASSED) << ran.err;
    EXPECT_EQ(ran.result.ticks, c.ticks);
    EXPECT_EQ(files.written["o.out"], std::string("|time |\n") + c.row + "\n");
  }
}

// The one budget limits both the clock and the commands run in a loop while the clock stands
// still, so that a loop without a ticktock ends too. Reaching the budget is no stop by itself: 10
// ticks under a budget of 10 pass, and only the wish for an eleventh stops the script.
TEST(Script, Budgets) {
  // The while has three commands a pass, so its stop comes at 21, after seven passes, and not in
  // the middle of one at 20. An empty body still counts, or repeat { } would not end.
  // 4611686018427387904 is 2^62, and five ticks a pass make more than 64 bits hold, yet the clock
  // must stop at 5. A ticktock starts the count of commands again: 30 passes of 3 sets are 90,
  // over the budget of 50, and pass.
  const struct {
    const char* script;
    uint64_t budget;
    ScriptOutcome outcome;
    uint64_t ticks;
    const char* message;
  } CASES[] = {
      {"repeat { ticktock; }", 1000, OUTCOME_STOPPED, 1000,
       "stopped after 1000 ticks"},
      {"repeat 10 { ticktock; }", 10, OUTCOME_PASSED, 10, ""},
      {"repeat 11 { ticktock; }", 10, OUTCOME_STOPPED, 10,
       "stopped after 10 ticks"},
      {"repeat 3 { repeat 4 { ticktock; } output; }", 10, OUTCOME_STOPPED, 10,
       "stopped after 10 ticks"},
      {"while PC <> 20000 { ticktock; }", 50, OUTCOME_STOPPED, 50,
       "stopped after 50 ticks"},
      {"repeat { output; }", 20, OUTCOME_STOPPED, 0,
       "stopped after 20 commands without a ticktock, in the loop at line 2"},
      {"repeat { }", 20, OUTCOME_STOPPED, 0,
       "stopped after 20 commands without a ticktock, in the loop at line 2"},
      {"while A = 0 { output; set D 1; set D 2; }", 20, OUTCOME_STOPPED, 0,
       "stopped after 21 commands without a ticktock, in the loop at line 2"},
      {"repeat 4611686018427387904 { ticktock; ticktock; ticktock; "
       "ticktock; ticktock; }",
       5, OUTCOME_STOPPED, 5, "stopped after 5 ticks"},
      // Commands without a ticktock are counted for each run of a loop at
      // the top, the loops in it included, and only while none ticks:
      // finite loops at the top do not add up to a stop.
      {"repeat 15 { output; } repeat 15 { output; }", 20, OUTCOME_PASSED, 0,
       ""},
      {"repeat 3 { repeat 15 { set A 1; } ticktock; }", 20, OUTCOME_PASSED, 3,
       ""},
      {"repeat 30 { ticktock; repeat 3 { set A 1; } }", 50, OUTCOME_PASSED, 30,
       ""},
      {"repeat { repeat 15 { output; } }", 20, OUTCOME_STOPPED, 0,
       "stopped after 20 commands without a ticktock, in the loop at line 2"},
      {"repeat {\n repeat 1000000 { set A 1; }\n}", 20, OUTCOME_STOPPED, 0,
       "stopped after 20 commands without a ticktock, in the loop at line 3"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.script);
    MemoryFiles files;
    // The added first line puts each script's own first line at 2, which is the line the messages
    // name.
    const Ran ran = run_script(
        &files,
        std::string("output-file o.out, output-list time%D0.5.0;\n") + c.script,
        c.budget);
    EXPECT_EQ(ran.result.outcome, c.outcome) << ran.err;
    EXPECT_EQ(ran.result.ticks, c.ticks);
    EXPECT_EQ(ran.result.message, c.message);
  }
  // What a stopped script wrote stays written.
  MemoryFiles files;
  run_script(&files,
             "output-file o.out, output-list time%D0.5.0;\n"
             "repeat { repeat 4 { ticktock; } output; }",
             10);
  // Each full pass takes 4 ticks and writes a row, at 4 and at 8. The third pass is cut at 10,
  // before its output.
  EXPECT_EQ(files.written["o.out"], "|time |\n|    4|\n|    8|\n");
}

// The machine as the hardware runs it, seen through a script: an object
// file of words and the values they leave.
TEST(Script, MachineFacts) {
  // Each case runs exactly as many ticks as it has instructions, since a further tick would run a
  // word past the program and could change the values shown.
  const struct {
    const char* hack;
    int ticks;
    const char* columns;
    const char* row;
  } CASES[] = {
      // A=-1 sets A whole: %D shows -1.
      {"1110111010100000\n", 1, "A%D0.6.0", "|    -1|"},
      // @5, then M=A+1 with A as it was: RAM[5] = 6 (AM=A+1 writes the old A).
      {"0000000000000101\n1110110111101000\n", 2, "RAM[5]%D0.6.0 A%D0.6.0",
       "|     6|     6|"},
      // @3, A=-1;JMP jumps to the old A: PC 3.
      {"0000000000000011\n1110111010100111\n", 2, "PC%D0.6.0", "|     3|"},
      // Bits 13 and 14 are not looked at: 1000... is a compute word (D&A).
      {"0000000000000111\n1000110000010000\n", 2, "D%D0.6.0", "|     7|"},
      // A write above the keyboard is ignored; M reads 0 there.
      {"0111111111111111\n1110110000010000\n1110111111001000\n"
       "1111110000010000\n",
       4, "D%D0.6.0", "|     0|"},
      // A comp code outside the usual ones, from its control bits: zx nx
      // zy ny f no = 1 0 1 0 1 1 gives ~(0 + 0) = -1.
      {"1110101011010000\n", 1, "D%D0.6.0", "|    -1|"},
      // CR LF lines, a last one without its end.
      {"0000000000001001\r\n1110110000010000", 2, "D%D0.6.0", "|     9|"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.hack);
    MemoryFiles files;
    files.files = {{"p.hack", c.hack}};
    const Ran ran = run_script(
        &files, "load p.hack, output-file o.out, output-list " +
                    std::string(c.columns) + "; set RAM[5] 0;\nrepeat " +
                    std::to_string(c.ticks) + " { ticktock; } output;");
    EXPECT_EQ(ran.result.outcome, OUTCOME_PASSED) << ran.err;
    const std::string& out = files.written["o.out"];
    // Drops the header row and compares the rest. Without a line feed, find gives npos, and npos +
    // 1 wraps to 0, so the whole text is compared and the check fails without an exception.
    EXPECT_EQ(out.substr(out.find('\n') + 1), std::string(c.row) + "\n");
  }
}

TEST(Script, RunErrors) {
  // The place is that of the argument, such as the file name at column 6 after "load ", but output
  // has no argument and is placed at itself. An error inside a loaded .asm is shown under the
  // program's name, not the script's. The output file is refused even when the load that reads it
  // comes later, after a loop.
  const struct {
    const char* script;
    const char* err;
  } CASES[] = {
      {"load none.asm;",
       "t.tst:1:6: error: cannot read \"none.asm\": no such file\n"},
      {"load bad.hack;",
       "t.tst:1:6: error: line 2 of \"bad.hack\" is not 16 binary digits\n"},
      {"load bad.asm;", "bad.asm: Line 2: unknown comp field \"Q\".\n"},
      {"compare-to none.cmp;",
       "t.tst:1:12: error: cannot read \"none.cmp\": no such file\n"},
      {"output;", "t.tst:1:1: error: output comes before any output-list\n"},
      {"compare-to x.cmp; output-file x.cmp;",
       "t.tst:1:31: error: cannot write \"x.cmp\": the script reads it\n"},
      // Opening it would empty the file before the script reads it.
      {"output-file x.cmp; compare-to x.cmp;",
       "t.tst:1:13: error: cannot write \"x.cmp\": the script reads it\n"},
      {"repeat 2 { output-file bad.asm; }\nload bad.asm;",
       "t.tst:1:24: error: cannot write \"bad.asm\": the script reads it\n"},
      {"load big.hack;",
       "t.tst:1:6: error: \"big.hack\" has 32769 words and the ROM holds "
       "32768\n"},
  };
  std::string big;
  // The bound is inclusive, so this makes 32769 words, one more than the ROM holds.
  for (int i = 0; i <= 32768; ++i)
    big += "0000000000000000\n";
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.script);
    MemoryFiles files;
    files.files = {{"bad.hack", "0000000000000000\n000000000000000\n"},
                   {"bad.asm", "@1\nD=Q\n"},
                   {"x.cmp", ""},
                   {"big.hack", big}};
    const Ran ran = run_script(&files, c.script);
    EXPECT_EQ(ran.result.outcome, OUTCOME_ERROR);
    EXPECT_EQ(ran.err, c.err);
    // A script that ends in an error shows no status line; the error output alone tells of it.
    EXPECT_EQ(ran.out, "");
  }
}

TEST(Script, ErrorForms) {
  MemoryFiles files;
  files.files = {{"bad.asm", "@1\nD=Q\n"}};
  const char* script = "load bad.asm,\n  tickrock;\n";
  EXPECT_EQ(run_script(&files, script, 10, SCRIPT_CLASSIC).err,
            "t.tst:2:3: error: unknown command \"tickrock\"; did you mean "
            "\"ticktock\"?\n");
  EXPECT_EQ(run_script(&files, script, 10, SCRIPT_GNU).err,
            "t.tst:2:3: error: unknown command \"tickrock\"; did you mean "
            "\"ticktock\"?\n"
            "    2 |   tickrock;\n"
            "      |   ^\n");
  // The end column is exclusive: tickrock begins at 3 and has 8 letters, so it ends at 11.
  EXPECT_EQ(run_script(&files, script, 10, SCRIPT_JSON).err,
            "{\"source\":\"t.tst\",\"diagnostics\":[{\"severity\":\"error\","
            "\"code\":\"unknown-command\",\"message\":\"unknown command "
            "\\\"tickrock\\\"\",\"line\":2,\"column\":3,\"end_column\":11,"
            "\"replacement\":\"ticktock\",\"related\":[]}],\"truncated\":"
            "false}\n");
  // Errors of the loaded program follow the same form, with the line and the caret taken from the
  // .asm file.
  EXPECT_EQ(run_script(&files, "load bad.asm;", 10, SCRIPT_GNU).err,
            "bad.asm:2:3: error: unknown comp field \"Q\".\n"
            "    2 | D=Q\n"
            "      |   ^\n");
}

TEST(Script, Summary) {
  // Results start as passed, so the two that are not changed below, the first and the last, make
  // up the 2 passed of the second check.
  std::vector<ScriptResult> results(5);
  results[1].outcome = OUTCOME_FAILED;
  // The passed and failed counts are shown even at 0, while stopped and errors are left out when
  // there are none.
  EXPECT_EQ(script_summary(std::vector<ScriptResult>(2)),
            "2 passed, 0 failed\n");
  results[2].outcome = OUTCOME_STOPPED;
  results[3].outcome = OUTCOME_ERROR;
  EXPECT_EQ(script_summary(results),
            "2 passed, 1 failed, 1 stopped, 1 error\n");
}

// XML 1.0 holds no C0 control but tab and the line ends, and neither
// U+FFFE nor U+FFFF, though both are valid UTF-8: each such character of a
// name or a row becomes '?', and bytes that are no UTF-8 become U+FFFD.
TEST(Script, JunitHoldsOnlyXmlCharacters) {
  // The strings are split after an escape because \x takes in each hexadecimal digit that follows,
  // and b is one. U+FFFD itself, U+FDD0 and U+10FFFF are allowed in XML and must come through
  // unchanged. The cut sequence EF BF becomes a single U+FFFD, not one for each byte.
  const struct {
    const char* text;
    const char* shown;
  } CASES[] = {
      {"a\x01"
       "b",
       "a?b"},
      {"a\xEF\xBF\xBE"
       "b",
       "a?b"},
      {"a\xEF\xBF\xBF"
       "b",
       "a?b"},
      {"a\xEF\xBF\xBD"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a\xEF\xBF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a\xEF\xB7\x90"
       "b",
       "a\xEF\xB7\x90"
       "b"},
      {"a\xF4\x8F\xBF\xBF"
       "b",
       "a\xF4\x8F\xBF\xBF"
       "b"},
      {"a&<>\"'b", "a&amp;&lt;&gt;&quot;&apos;b"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.text);
    std::vector<ScriptResult> results(1);
    results[0].name = c.text;
    results[0].outcome = OUTCOME_ERROR;
    results[0].message = c.text;
    std::string xml;
    OutputFile out;
    output_open_memory(&out, &xml);
    script_write_junit(&out, results);
    output_close(&out);
    const std::string shown = c.shown;
    // The name goes into an attribute and the message into an element's text, and both must be
    // cleaned and escaped in the same way, quotes included.
    EXPECT_NE(xml.find("<testcase name=\"" + shown + "\""), std::string::npos)
        << xml;
    EXPECT_NE(xml.find(">" + shown + "</error>"), std::string::npos) << xml;
  }
}

}  // namespace

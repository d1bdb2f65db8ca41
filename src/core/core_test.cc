#include "core/core.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "compare/compare.h"
#include "test_files.h"
#include "translate/translate.h"

namespace {

AnalysisOptions all_of_it() {
  AnalysisOptions options{};
  options.warn = true;
  options.max_errors = 0;
  options.columns = true;
  return options;
}

// The classic text of each record: "Line N: " and the message.
std::vector<std::string> classic_lines(std::string_view source) {
  std::vector<std::string> lines;
  Parser parser;
  parser_open(&parser, source_text(source));
  for (const Diagnostic& d : analysis_diagnostics()) {
    parser_read_to(&parser, d.line);
    lines.push_back("Line " + std::to_string(d.line) + ": " +
                    diagnostic_message(d, parser_line_text(&parser), false));
  }
  return lines;
}

// An analysis asked for its trace reports what one without it reports,
// word for word and message for message, and its trace holds the steps.
TEST(Core, TraceChangesNothingReported) {
  for (const char* source : {"@x\n(L)\n@L\n@M\nD=Q\n(M)\n@x\n(L)\n",
                             "@i\nM=1\n(END)\n@END\n0;JMP\n"}) {
    SCOPED_TRACE(source);
    analyse(source_text(source), all_of_it());
    const std::vector<std::string> messages = classic_lines(source);
    const std::vector<int> words(code_words(), code_words() + code_size());
    EXPECT_TRUE(pass_record().trace.empty());
    AnalysisOptions traced = all_of_it();
    traced.trace = true;
    analyse(source_text(source), traced);
    EXPECT_EQ(classic_lines(source), messages);
    EXPECT_EQ(std::vector<int>(code_words(), code_words() + code_size()),
              words);
    ASSERT_FALSE(pass_record().trace.empty());
    EXPECT_EQ(pass_record().trace.back().kind, TRACE_PATCH);
  }
}

TEST(Core, MessagesOfEachError) {
  const struct {
    const char* source;
    const char* message;
  } CASES[] = {
      {"@\n", "Line 1: @ command missing argument"},
      {"\n@-1\n", "Line 2: \"-1\" is not a valid number"},
      {"@32768\n", "Line 1: \"32768\" is not a valid number"},
      {"@ a - b\n", "Line 1: \"a-b\" is not a valid symbol name"},
      {"X=0\n", "Line 1: unknown dest field \"X\""},
      {"D=\n", "Line 1: unknown comp field \"\""},
      {"0; JMP X\n", "Line 1: unknown jump field \"JMPX\""},
      {"(L)\n@1\n(L)\n", "Line 3: label \"L\" is multiply defined"},
      {"(R0)\n", "Line 1: label \"R0\" is multiply defined"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.source);
    analyse(source_text(c.source), all_of_it());
    EXPECT_TRUE(analysis_failed());
    EXPECT_EQ(classic_lines(c.source), std::vector<std::string>{c.message});
  }
}

struct Expected {
  const char* code;
  int64_t line, column, end_column;
};

std::vector<Expected> records() {
  std::vector<Expected> found;
  for (const Diagnostic& d : analysis_diagnostics())
    found.push_back({diagnostic_code_name(d.code), d.line, d.column,
                     d.column + static_cast<int64_t>(d.length)});
  return found;
}

bool operator==(const Expected& a, const Expected& b) {
  return std::string(a.code) == b.code && a.line == b.line &&
         a.column == b.column && a.end_column == b.end_column;
}

std::ostream& operator<<(std::ostream& out, const Expected& e) {
  return out << e.code << " " << e.line << ":" << e.column << "-"
             << e.end_column;
}

// Each record at the columns of its text, whatever the line looks like.
TEST(Core, RecordsAtTheirColumns) {
  const std::string long_name(100000, 'n');
  const struct {
    std::string source;
    std::vector<Expected> records;
  } CASES[] = {
      // One error a line, its first: the dest is checked before the comp.
      {"X=Y;Z\n", {{"unknown-dest", 1, 1, 2}}},
      // The last line without its line end; CR LF; a lone CR is text.
      {"@1\nD=Q", {{"unknown-comp", 2, 3, 4}}},
      {"@1\r\nD=Q\r\n", {{"unknown-comp", 2, 3, 4}}},
      {"@1\rD=m+1\n", {{"invalid-number", 1, 2, 9}}},
      // A byte 0 ends the line's text.
      {std::string("D=Q\0junk\n@\n", 12),
       {{"unknown-comp", 1, 3, 4}, {"missing-argument", 2, 2, 2}}},
      {"@" + long_name + "-x\n@" + long_name + "\n0;JMP\n",
       {{"invalid-symbol", 1, 2, 100004}, {"misspelt-label", 2, 2, 100002}}},
      {"(L)\n@LP\n0;JMP\n(L)junk\n  (Y\n",
       {{"misspelt-label", 2, 2, 4},
        {"duplicate-label", 4, 2, 3},
        {"unclosed-label", 5, 4, 5}}},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.source.substr(0, 40));
    analyse(source_text(c.source), all_of_it());
    EXPECT_EQ(records(), c.records);
  }
}

// Errors and warnings in line order; a line with an error has no warning;
// the limit ends the report where the error past it would be.
TEST(Core, ErrorsAndWarningsInLineOrder) {
  const std::string source =
      "(LOOP)\n@LOPP\n0;JMP\n@screen\nD=X\n(Y\n@LOPQ\nD;JMPP\n@1\nD=Q\n";
  analyse(source_text(source), all_of_it());
  std::vector<std::string> codes;
  for (const Diagnostic& d : analysis_diagnostics())
    codes.push_back(diagnostic_code_name(d.code));
  EXPECT_EQ(codes, (std::vector<std::string>{"misspelt-label", "case-slip",
                                             "unknown-comp", "unclosed-label",
                                             "unknown-jump", "unknown-comp"}));
  EXPECT_FALSE(analysis_truncated());

  AnalysisOptions two = all_of_it();
  two.max_errors = 2;
  analyse(source_text(source), two);
  EXPECT_EQ(analysis_diagnostics().size(), 5u);
  EXPECT_TRUE(analysis_truncated());

  AnalysisOptions one = all_of_it();
  one.max_errors = 1;
  analyse(source_text(source), one);
  ASSERT_EQ(analysis_diagnostics().size(), 1u);
  EXPECT_EQ(analysis_diagnostics()[0].code, CODE_UNKNOWN_COMP);
  EXPECT_TRUE(analysis_truncated());
}

TEST(Core, JsonDocument) {
  const std::string source = "(END)\n@ENDD\n0;JMP\nD=m+1\n";
  analyse(source_text(source), all_of_it());
  EXPECT_EQ(diagnostics_json("prog.asm"),
            "{\"source\":\"prog.asm\",\"diagnostics\":["
            "{\"severity\":\"warning\",\"code\":\"misspelt-label\","
            "\"message\":\"\\\"ENDD\\\" is a variable (RAM 16) used as a jump "
            "target\",\"line\":2,\"column\":2,\"end_column\":6,"
            "\"replacement\":\"END\",\"related\":[{\"line\":1,\"column\":2,"
            "\"end_column\":5,\"message\":\"the label \\\"END\\\" is defined "
            "here\"}]},"
            "{\"severity\":\"error\",\"code\":\"unknown-comp\","
            "\"message\":\"unknown comp field \\\"m+1\\\"\",\"line\":4,"
            "\"column\":3,\"end_column\":6,\"replacement\":\"M+1\","
            "\"related\":[]}],\"truncated\":false}\n");
  analysis_add_io("Could not open output file \"p.hack\": Permission denied");
  const std::string text = diagnostics_json("p.asm");
  EXPECT_NE(text.find("{\"severity\":\"error\",\"code\":\"io\",\"message\":"
                      "\"Could not open output file \\\"p.hack\\\": "
                      "Permission denied\",\"related\":[]}"),
            std::string::npos)
      << text;
}

TEST(Core, ReadFailureIsAnIoRecord) {
  FILE* folder = std::fopen("/", "rb");
  ASSERT_NE(folder, nullptr);
  analyse_file(folder, all_of_it());
  std::fclose(folder);
  ASSERT_EQ(analysis_diagnostics().size(), 1u);
  EXPECT_EQ(analysis_diagnostics()[0].code, CODE_IO);
  EXPECT_EQ(diagnostic_message(analysis_diagnostics()[0], "", false),
            "I/O error on input file: Is a directory");
}

// The analysis each kind of run needs, as the command line and the browser
// build both ask for it.
TEST(Core, AnalysisOfARun) {
  RunRequest request{};
  request.warn = true;
  request.max_errors = 3;
  request.columns = true;
  AnalysisOptions plain = run_analysis_options(request);
  EXPECT_TRUE(plain.warn && plain.columns);
  EXPECT_EQ(plain.max_errors, 3u);
  EXPECT_FALSE(plain.every_use || plain.record || plain.use_places);
  request.listing = true;
  EXPECT_TRUE(run_analysis_options(request).every_use);
  EXPECT_FALSE(run_analysis_options(request).record);
  request.listing = false;
  request.check = true;
  EXPECT_TRUE(run_analysis_options(request).record);
  EXPECT_FALSE(run_analysis_options(request).every_use);
  request.map = true;
  EXPECT_TRUE(run_analysis_options(request).record &&
              run_analysis_options(request).every_use);
  EXPECT_EQ(run_reference_problem("a b.hack", 12),
            "Could not read reference file \"a b.hack\": line 12 is not 16 "
            "binary digits");
}

std::vector<int> written_kinds;
void note_written(RunOutput kind) {
  written_kinds.push_back(kind);
}

// Every output goes to its own target, in the one order, and each kind's
// turn is told whether it was asked for or not.
TEST(Core, OutputsOfARunInTheirOrder) {
  const char* source = "(LOOP)\n@LOOP\n0;JMP\n";
  const std::string reference = "0000000000000000\n1110101010000000\n";
  int64_t bad_line = 0;
  compare_begin();
  ASSERT_TRUE(compare_take(reference.data(), reference.size(), &bad_line));
  ASSERT_TRUE(compare_end(&bad_line));
  RunRequest request{};
  request.max_errors = 1;
  request.map = request.check = request.profile = true;
  analyse(source_text(source), run_analysis_options(request));
  ASSERT_FALSE(analysis_failed());
  std::string texts[RUN_OUTPUT_COUNT];
  OutputFile outs[RUN_OUTPUT_COUNT];
  RunTargets targets{{}, note_written, "p.asm", "p.hack", "r.hack"};
  for (int kind = 0; kind < RUN_OUTPUT_COUNT; ++kind) {
    output_open_memory(&outs[kind], &texts[kind]);
    targets.out[kind] = &outs[kind];
  }
  written_kinds.clear();
  EXPECT_FALSE(run_write(request, targets));
  for (OutputFile& out : outs)
    output_close(&out);
  EXPECT_EQ(written_kinds, (std::vector<int>{RUN_OBJECT, RUN_MAP, RUN_LISTING,
                                             RUN_COMPARE, RUN_PROFILE}));
  EXPECT_EQ(texts[RUN_OBJECT], "0000000000000000\n1110101010000111\n");
  EXPECT_EQ(texts[RUN_MAP].rfind("{\"source\":\"p.asm\"", 0), 0u)
      << texts[RUN_MAP];
  EXPECT_EQ(texts[RUN_LISTING], "");
  EXPECT_EQ(texts[RUN_COMPARE].rfind("p.hack differs from r.hack: 1 of 2", 0),
            0u)
      << texts[RUN_COMPARE];
  ASSERT_EQ(compare_shown().size(), 1u);
  EXPECT_EQ(compare_shown()[0].address, 1u);
  EXPECT_EQ(compare_shown()[0].line, 3);
  EXPECT_EQ(compare_reference_size(), 2u);
  EXPECT_NE(texts[RUN_PROFILE].find("LOOP"), std::string::npos);
  analysis_reset();
}

std::string conformance(const char* name) {
  return read_file(std::string(TOLVAR_CONFORMANCE_DIR) + "/" + name);
}

// Memory in use: blocks taken from the heap, less the freed small blocks
// the C library counts among them, and large blocks mapped apart. The
// figure moves by a few bytes with the heap's own bookkeeping (memcheck
// sees the same blocks live after 1 call and after 3,000), and by more
// with the library's per-thread cache of freed blocks, which the suite
// turns off. A leak of one block a call would pass the slack many times.
// Under the sanitizers the allocator is theirs, and their leak check looks
// instead.
size_t in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return 0;
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks - info.fsmblks + info.hblkhd;
#endif
}

size_t slack() {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  const bool exact =
      tunables != nullptr && std::strstr(tunables, "tcache_count=0") != nullptr;
  return exact ? 8 * 1024 : 64 * 1024;
}

// A server keeps the core for hours: every call starts from a clean
// state, and what one call takes, the next gives back.
TEST(Core, RepeatedCallsKeepMemoryFlat) {
  const std::string max = conformance("Max.asm");
  const std::string pong = conformance("Pong.asm");
  if (max.empty() || pong.empty()) GTEST_SKIP() << "no conformance programs";
  AnalysisOptions options = all_of_it();
  options.every_use = options.record = options.use_places = true;
  analyse(source_text(pong), options);
  analyse(source_text(max), options);
  const size_t after_first = in_use();
  for (int i = 0; i < 10000; ++i)
    analyse(source_text(max), options);
  EXPECT_LE(in_use(), after_first + slack());
  analyse(source_text(pong), options);
  const size_t after_pong = in_use();
  for (int i = 0; i < 100; ++i)
    analyse(source_text(pong), options);
  EXPECT_LE(in_use(), after_pong + slack());
  analysis_reset();
}

}  // namespace

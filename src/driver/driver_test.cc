/*
 * Checks the parts of the driver that can run without assembling anything: output names derived
 * from the source name, the reading of the command line, the canonical form of paths, and
 * percentage rounding. Most tests walk a table of cases and name the current one with
 * SCOPED_TRACE. Good command lines go through read(), which returns the filled options for
 * comparison. Wrong ones end the process, so each runs in a child whose status and output are
 * matched against a pattern built with literal(). The path test works on real folders and links
 * under /tmp.
 */
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <vector>

namespace {

// Only a dot in the last component starts an extension, so the dot of "dir.old/prog" stays and the
// suffix is appended; a backslash separates folders as a slash does. A name that is all extension,
// like ".x", leaves just the suffix.
TEST(DerivePath, ReplacesTheExtensionOfTheLastComponent) {
  const struct {
    const char* name;
    const char* path;
  } CASES[] = {
      {"prog.asm", "prog.hack"},
      {"prog", "prog.hack"},
      {"a.b.asm", "a.b.hack"},
      {"dir.old/prog", "dir.old/prog.hack"},
      {"dir.old\\prog", "dir.old\\prog.hack"},
      {"../prog", "../prog.hack"},
      {".x", ".hack"},
      {"dir/", "dir/.hack"},
      {"", ".hack"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(derive_path(c.name, ".hack"), c.path);
  }
}

// Puts a program name in front, since read_arguments skips the first entry. The vector is a local
// copy that dies on return, so a caller must not follow the scripts pointer of the result.
RunOptions read(std::vector<const char*> args) {
  args.insert(args.begin(), "tolvar");
  RunOptions options;
  read_arguments(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                 &options);
  return options;
}

TEST(Arguments, ListingLetters) {
  // Letters are taken left to right and the last radix wins: d then h gives hex, h then d gives
  // decimal.
  EXPECT_EQ(read({"-ldh", "p.asm"}).radix, RADIX_HEX);
  EXPECT_EQ(read({"-lhd", "p.asm"}).radix, RADIX_DECIMAL);
  EXPECT_EQ(read({"-l", "p.asm"}).radix, RADIX_DEFAULT);
  const RunOptions all = read({"-lho", "-q", "-s", "p.asm"});
  EXPECT_TRUE(all.listing && all.to_stdout && all.quiet && all.statistics);
  EXPECT_EQ(all.radix, RADIX_HEX);
  const RunOptions none = read({"p.asm"});
  EXPECT_FALSE(none.listing || none.to_stdout || none.quiet || none.statistics);
}

// The text as a pattern that matches only itself.
std::string literal(std::string_view text) {
  std::string pattern;
  for (char c : text) {
    // The backslash is in the set as well, so one in the text is doubled rather than escaping what
    // follows it.
    if (std::strchr(".[]()*+?{}|^$\\", c) != nullptr) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// What is wrong comes first, in one line on standard error, then the
// usage text as it always was.
TEST(ArgumentsDeathTest, WrongCommandLinesSayWhatIsWrong) {
  // Only the head and the last line of the usage text are fixed; whatever stands between them may
  // change without breaking the test.
  const std::string usage =
      literal(std::string("tolvar -- One-Pass Hack assembler for Nand2Tetris "
                          "-- version ") +
              TOLVAR_VERSION + "\n\nusage: tolvar [options] source-file\n") +
      "(.|\n)*" + literal("    Output file will be source-file.hack\n") + "$";
  // An empty problem means that the usage text comes alone. The option that clashes with --test is
  // tried on both sides of it, so the refusal cannot depend on the order.
  const struct {
    std::vector<const char*> args;
    const char* problem;
  } CASES[] = {
      {{}, ""},
      {{"-l"}, "tolvar: no source file named"},
      {{"prog.asm", "extra"},
       "tolvar: unexpected argument 'extra' after the source file"},
      {{"-lq", "prog.asm"}, "tolvar: invalid letter 'q' in '-lq'"},
      {{"-qs", "prog.asm"}, "tolvar: invalid option '-qs'"},
      {{"-", "prog.asm"}, "tolvar: invalid option '-'"},
      {{"--chek=x", "p.asm"}, "tolvar: unrecognized option '--chek=x'"},
      {{"--warn=x", "p.asm"}, "tolvar: option '--warn' takes no value"},
      {{"--profile=0", "p.asm"},
       "tolvar: option '--profile' needs a number from 1"},
      {{"--check", "p.asm"}, "tolvar: option '--check' requires a value"},
      {{"--max-errors=-1", "p.asm"},
       "tolvar: option '--max-errors' needs a decimal number"},
      {{"--max-errors=2x", "p.asm"},
       "tolvar: option '--max-errors' needs a decimal number"},
      {{""}, "tolvar: the source file name is empty"},
      {{"--test", "-l", "a.tst"},
       "tolvar: option '-l' cannot be used with --test"},
      {{"--warn", "--test", "a.tst"},
       "tolvar: option '--warn' cannot be used with --test"},
      {{"--max-ticks=9", "p.asm"},
       "tolvar: option '--max-ticks=9' needs --test"},
      {{"--test", "--max-ticks=0", "a.tst"},
       "tolvar: option '--max-ticks' needs a number from 1"},
      {{"--test"}, "tolvar: --test names no script"},
      {{"--test", "a.tst", ""}, "tolvar: a script name is empty"},
  };
  // Standard output is sent to standard error, where the matcher sees it.
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.problem);
    const std::string first =
        *c.problem == '\0' ? "" : literal(std::string(c.problem) + "\n");
    // The statement runs in a child process, so neither the redirected descriptor nor the exit
    // reaches the other cases. The "^" makes the problem line the very first output.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          read(c.args);
        },
        testing::ExitedWithCode(255), "^" + first + usage);
  }
}

TEST(Arguments, LongOptions) {
  EXPECT_EQ(read({"p.asm"}).max_errors, 1u);
  EXPECT_EQ(read({"--max-errors=0", "p.asm"}).max_errors, 0u);
  EXPECT_EQ(read({"--max-errors=25", "p.asm"}).max_errors, 25u);
  // A later --profile without a number sets the rows back from 3 to 0, which means all.
  EXPECT_EQ(read({"--profile=3", "--profile", "p.asm"}).profile_rows, 0);
  EXPECT_EQ(read({"--diagnostics=json", "p.asm"}).diagnostics,
            DIAGNOSTICS_JSON);
  // After "--" a name that begins with a dash is the source file, not an option.
  const std::vector<const char*> dash = {"tolvar", "--", "-x.asm"};
  RunOptions options;
  EXPECT_STREQ(read_arguments(3, const_cast<char**>(dash.data()), &options),
               "-x.asm");
}

// With --test every argument after the options is a script.
TEST(Arguments, TestOptions) {
  const RunOptions plain = read({"--test", "a.tst"});
  EXPECT_TRUE(plain.test);
  EXPECT_EQ(plain.max_ticks, SCRIPT_DEFAULT_MAX_TICKS);
  EXPECT_EQ(plain.results, nullptr);
  // The scripts point into the arguments, which must outlive them.
  std::vector<const char*> args = {"tolvar",
                                   "-q",
                                   "--test",
                                   "--max-ticks=50",
                                   "--results=r.json",
                                   "--junit=j.xml",
                                   "--diagnostics=gnu",
                                   "a.tst",
                                   "b/b.tst"};
  RunOptions all;
  read_arguments(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                 &all);
  EXPECT_TRUE(all.quiet);
  EXPECT_EQ(all.max_ticks, 50u);
  EXPECT_STREQ(all.results, "r.json");
  EXPECT_STREQ(all.junit, "j.xml");
  EXPECT_EQ(all.diagnostics, DIAGNOSTICS_GNU);
  // Stops the test on a wrong count, before scripts[1] could be read past the end.
  ASSERT_EQ(all.script_count, 2);
  EXPECT_STREQ(all.scripts[1], "b/b.tst");
}

// Spelt differently, one file is one name: through "./", "..", a link,
// and a link whose target does not exist yet.
TEST(CanonicalName, SameFileWhateverTheSpelling) {
  // A writable array, because mkdtemp replaces the X letters in place.
  char pattern[] = "/tmp/tolvar-names-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  // The target is relative and p.hack is never created, so the name must come from reading the
  // link itself, joined to the link's own folder.
  ASSERT_EQ(symlink("p.hack", (dir + "/m.json").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/sub").c_str(), (dir + "/via").c_str()), 0);
  const std::string name = canonical_name(dir + "/p.hack");
  EXPECT_EQ(canonical_name(dir + "/./p.hack"), name);
  EXPECT_EQ(canonical_name(dir + "/sub/../p.hack"), name);
  EXPECT_EQ(canonical_name(dir + "/m.json"), name);
  // The folder part is resolved through the link: via leads to sub, and ".." from there is dir
  // again.
  EXPECT_EQ(canonical_name(dir + "/via/../p.hack"),
            canonical_name(dir + "/p.hack"));
  EXPECT_EQ(canonical_name(dir + "/via/x"), canonical_name(dir + "/sub/x"));
  EXPECT_NE(canonical_name(dir + "/p.lst"), name);
}

// A half goes up: 1 of 8 is 12.5 and gives 13, while 1 of 3 gives 33. A whole of 0 gives 0 even
// when the part is 5. In the last case, 30000000 times 100 is 3000000000, more than a signed
// 32-bit integer holds.
TEST(Statistics, PercentRoundsHalfUp) {
  const struct {
    int64_t part, whole, percent;
  } CASES[] = {
      {1, 3, 33},  {2, 3, 67},
      {1, 2, 50},  {1, 8, 13},
      {0, 0, 0},   {5, 0, 0},
      {7, 7, 100}, {30000000, 30000000, 100},  // beyond 32-bit products
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(percent_of(c.part, c.whole), c.percent);
  }
}

}  // namespace

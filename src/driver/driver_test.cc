#include "driver/driver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include <vector>

namespace {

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

RunOptions read(std::vector<const char*> args) {
  args.insert(args.begin(), "tolvar");
  RunOptions options;
  read_arguments(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                 &options);
  return options;
}

TEST(Arguments, ListingLetters) {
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
    if (std::strchr(".[]()*+?{}|^$\\", c) != nullptr) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

TEST(ArgumentsDeathTest, WrongCommandLinesPrintUsage) {
  const std::string usage =
      "^" +
      literal(std::string("tolvar -- One-Pass Hack assembler for Nand2Tetris "
                          "-- version ") +
              TOLVAR_VERSION + "\n\nusage: tolvar [options] source-file\n") +
      "(.|\n)*" + literal("    Output file will be source-file.hack\n") + "$";
  const std::vector<std::vector<const char*>> CASES = {
      {},
      {"-l"},
      {"prog.asm", "extra"},
      {"prog.asm", "-l"},
      {"-lq", "prog.asm"},
      {"-qs", "prog.asm"},
      {"-x", "prog.asm"},
      {"-", "prog.asm"},
      {"-q"},
  };
  // Standard output is sent to standard error, where the matcher sees it.
  for (const auto& c : CASES) {
    EXPECT_EXIT(
        {
          dup2(2, 1);
          read(c);
        },
        testing::ExitedWithCode(255), usage);
  }
}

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

#include "common/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

TEST(Text, EditDistanceWithinALimit) {
  const struct {
    const char *a, *b;
    int limit, distance;
  } CASES[] = {
      {"LOOP", "LOOP", 2, 0},      {"LOPP", "LOOP", 2, 1},
      {"LOP", "LOOP", 2, 1},       {"OLOP", "LOOP", 2, 2},
      {"END", "LOOP", 2, 3},       {"", "AB", 2, 2},
      {"", "ABC", 2, 3},           {"JMPP", "JMP", 1, 1},
      {"JPM", "JMP", 1, 2},        {"ab", "ba", 2, 2},
      {"abc", "xyz", 2, 3},        {"a", "", 0, 1},
      {"kitten", "sitting", 2, 3},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    size_t work = 0;
    EXPECT_EQ(edit_distance_within(c.a, c.b, c.limit, &work), c.distance);
    EXPECT_EQ(edit_distance_within(c.b, c.a, c.limit, &work), c.distance);
  }
}

// Long names cost what their common ends and a narrow band cost, not the
// product of their lengths.
TEST(Text, EditDistanceOfLongNamesIsBoundedByTheBand) {
  const std::string name(5000, 'n');
  const std::string typo = name.substr(0, 2500) + "x" + name.substr(2501);
  size_t work = 0;
  EXPECT_EQ(edit_distance_within(name, typo, 2, &work), 1);
  EXPECT_LT(work, 6000u);
  std::string other = name;
  other[0] = 'a';
  other[4999] = 'b';
  other[2000] = 'c';
  work = 0;
  EXPECT_EQ(edit_distance_within(name, other, 2, &work), 3);
  EXPECT_LT(work, 30000u);
}

TEST(Text, AppendFormatGrowsPastItsBuffer) {
  std::string text = "x";
  append_format(&text, "%d-%s", 42, std::string(1000, 'y').c_str());
  EXPECT_EQ(text, "x42-" + std::string(1000, 'y'));
}

TEST(Text, CaseFoldsOnlyAsciiLetters) {
  std::string folded = "Screen_R1\xC3\x89";
  for (char& c : folded)
    c = fold_byte(c);
  EXPECT_EQ(folded, "screen_r1\xC3\x89");
  EXPECT_TRUE(equal_ignoring_case("kbd", "KBD"));
  EXPECT_FALSE(equal_ignoring_case("kbd", "KBD1"));
  EXPECT_FALSE(equal_ignoring_case("[", "{"));  // 0x5B and 0x7B
}

TEST(Text, EscapesWhatCannotBeSeen) {
  EXPECT_EQ(escape_bytes("\xEF\xBB\xBF@1"), "\\xEF\\xBB\\xBF@1");
  EXPECT_EQ(escape_bytes("JGT\r\t\x7F"), "JGT\\r\\t\\x7F");
  EXPECT_EQ(escape_bytes("a\"b\\c"), "a\\\"b\\\\c");
  EXPECT_EQ(escape_bytes("D+1 ~"), "D+1 ~");
}

// Only what a terminal could act on is escaped; every other byte, UTF-8
// and the escape's own backslash among them, is kept.
TEST(Text, EscapesControlsOnly) {
  const struct {
    std::string text, escaped;
  } CASES[] = {
      {"prog.asm", "prog.asm"},
      {"dir\\caf\xC3\xA9 \"x\".asm", "dir\\caf\xC3\xA9 \"x\".asm"},
      {"bad\x1B]0;pwned\x07.asm", "bad\\x1B]0;pwned\\x07.asm"},
      {"a\tb\rc\nd\x7F", "a\tb\\rc\\x0Ad\\x7F"},
      {"\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},  // CSI as UTF-8
      {"\x9B"
       "2J",
       "\\x9B2J"},                                       // CSI alone
      {"\xE2\x82\xAC\xC2\xA0", "\xE2\x82\xAC\xC2\xA0"},  // continuations
      {"\xE9t\xE9", "\xE9t\xE9"},  // Latin-1, not controls
      // Long enough to be read a word at a time, with the control in
      // each place of a word and past the last whole word.
      {"0123456789abcdef", "0123456789abcdef"},
      {"\x1B"
       "123456789abcdef",
       "\\x1B123456789abcdef"},
      {"0123456\x1B"
       "89abcdef",
       "0123456\\x1B89abcdef"},
      {"01234567\x07"
       "9abcdef",
       "01234567\\x079abcdef"},
      {"0123456789abcde\x7F", "0123456789abcde\\x7F"},
      {"0123456789abcdef~\x1B", "0123456789abcdef~\\x1B"},
      {"caf\xC3\xA9 caf\xC3\xA9 \xC2\x9B",
       "caf\xC3\xA9 caf\xC3\xA9 \\xC2\\x9B"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(escape_bytes(c.text));
    EXPECT_EQ(escape_controls(c.text), c.escaped);
    EXPECT_EQ(has_controls(c.text), c.escaped != c.text);
  }
  EXPECT_EQ(escape_controls_but_line_feeds("a\x1B\n\nb\n"), "a\\x1B\n\nb\n");
}

TEST(Text, InvalidUtf8BecomesTheReplacementCharacter) {
  const std::string REPLACEMENT = "\xEF\xBF\xBD";
  const struct {
    std::string text, valid;
  } CASES[] = {
      {"LOOP", "LOOP"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // U+1F600
      {"a\x80"
       "b",
       "a" + REPLACEMENT + "b"},
      {"\xC0\xAF", REPLACEMENT + REPLACEMENT},  // overlong '/'
      {"\xED\xA0\x80", REPLACEMENT + REPLACEMENT + REPLACEMENT},  // surrogate
      // A sequence cut short is one maximal subpart: one replacement.
      {"\xE2\x82", REPLACEMENT},
      {"\xE2\x82"
       "A",
       REPLACEMENT + "A"},
      {"\xF0\x9F\x98", REPLACEMENT},
      {"\xE2\x82\xE2\x82\xAC", REPLACEMENT + "\xE2\x82\xAC"},
      {"\xF0\x9F\x98\xC3\xA9", REPLACEMENT + "\xC3\xA9"},
      {"\xF4\x90\x80\x80",
       REPLACEMENT + REPLACEMENT + REPLACEMENT + REPLACEMENT},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(escape_bytes(c.text));
    EXPECT_EQ(valid_utf8(c.text), c.valid);
  }
}

// Numbers are written as printf's "%lld" writes them, at every number of
// digits and at both ends of the range.
TEST(Text, AppendsNumbersAsPrintfDoes) {
  const int64_t CASES[] = {
      0,   7,       10,    99,        100,       12345,          -1,
      -10, -987654, 65536, INT64_MAX, INT64_MIN, 1000000000000LL};
  for (int64_t value : CASES) {
    std::string text = "x";
    append_number(&text, value);
    char expected[32];
    std::snprintf(expected, sizeof expected, "x%lld",
                  static_cast<long long>(value));
    EXPECT_EQ(text, expected);
  }
}

}  // namespace

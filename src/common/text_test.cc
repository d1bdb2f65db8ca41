#include "common/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, EditDistanceWithinALimit) {
  const struct {
    const char *a, *b;
    int limit, distance;
  } CASES[] = {
      {"LOOP", "LOOP", 2, 0}, {"LOPP", "LOOP", 2, 1}, {"LOP", "LOOP", 2, 1},
      {"OLOP", "LOOP", 2, 2}, {"END", "LOOP", 2, 3},  {"", "AB", 2, 2},
      {"", "ABC", 2, 3},      {"JMPP", "JMP", 1, 1},  {"JPM", "JMP", 1, 2},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(edit_distance_within(c.a, c.b, c.limit), c.distance);
  }
}

TEST(Text, CaseFoldsOnlyAsciiLetters) {
  EXPECT_EQ(fold_case("Screen_R1\xC3\x89"), "screen_r1\xC3\x89");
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

}  // namespace

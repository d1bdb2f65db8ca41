#ifndef COMMON_TEXT_H_
#define COMMON_TEXT_H_

// Byte-text helpers that any module may use: names and mnemonics are bytes,
// and only ASCII letters have a case.

#include <string>
#include <string_view>

// The ASCII capitals A to Z as a to z; every other byte unchanged.
std::string fold_case(std::string_view text);

bool equal_ignoring_case(std::string_view a, std::string_view b);

// The edit distance (insertions, deletions, substitutions) between a and b
// when it is at most limit, else limit + 1.
int edit_distance_within(std::string_view a, std::string_view b, int limit);

// Every byte outside printable ASCII as an escape (\t, \r, \xEF), and '\'
// and '"' escaped, so that an invisible byte can be seen.
std::string escape_bytes(std::string_view text);

// The text with each byte that is not part of valid UTF-8 replaced by
// U+FFFD, so that it can stand in a document that must be UTF-8.
std::string valid_utf8(std::string_view text);

#endif  // COMMON_TEXT_H_

#ifndef COMMON_TEXT_H_
#define COMMON_TEXT_H_

// Byte-text helpers that any module may use: names and mnemonics are bytes,
// and only ASCII letters have a case.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The printf that checks formats: the C library's own, or on Windows the
// standard one that MinGW puts in its place.
#ifdef __MINGW_PRINTF_FORMAT
#define TEXT_PRINTF __MINGW_PRINTF_FORMAT
#else
#define TEXT_PRINTF printf
#endif

// The ASCII capitals A to Z as a to z; every other byte unchanged.
inline char fold_byte(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b);

// Every byte outside printable ASCII as an escape (\t, \r, \xEF), and '\'
// and '"' escaped, so that an invisible byte can be seen.
std::string escape_bytes(std::string_view text);

// Appends text with each byte that a terminal could take as a control
// shown as escape_bytes shows it: those below the space but the tab, DEL,
// and the C1 controls, alone or as UTF-8. Every other byte is kept, so
// that a text without controls is unchanged.
void append_controls_escaped(std::string* out, std::string_view text);
std::string escape_controls(std::string_view text);
// Whether text holds a byte that those two would escape.
bool has_controls(std::string_view text);
// As escape_controls, for a text of whole lines: its line feeds are kept.
std::string escape_controls_but_line_feeds(std::string_view text);

// The length of the control that text begins with, as the two above see
// it, or 0; then *step is the length of the character it begins with (a
// byte that begins no valid UTF-8 is one).
size_t control_sequence(std::string_view text, size_t* step);

// The length of the valid UTF-8 sequence that text begins with, or 0 when
// its first byte does not begin one: no overlong forms, no surrogates,
// nothing past U+10FFFF.
size_t utf8_sequence(std::string_view text);

// The text with each ill-formed UTF-8 sequence replaced by U+FFFD, one
// for each maximal subpart, so that it can stand in a document that must
// be UTF-8.
std::string valid_utf8(std::string_view text);

// Appends the formatted text to out, as printf would write it.
void append_format(std::string* out, const char* fmt, ...)
    __attribute__((format(TEXT_PRINTF, 2, 3)));

// The edit distance (insertions, deletions, substitutions) between a and
// b when it is at most limit (0 to 2), else limit + 1. The cost is bounded
// by the bytes compared, which are added to *work: the common prefix and
// suffix, then a band of the table as wide as the edits looked for.
int edit_distance_within(std::string_view a, std::string_view b, int limit,
                         size_t* work);

// As append_format, with the arguments as a list.
void append_vformat(std::string* out, const char* fmt, va_list args)
    __attribute__((format(TEXT_PRINTF, 2, 0)));

// A decimal number, appended to out, as put_number writes it.
void append_number(std::string* out, int64_t value);

// The word one when count is 1, else many: "1 word", "2 words".
inline const char* plural(int64_t count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

// The text without its spaces and tabs.
std::string without_blanks(std::string_view text);

#endif  // COMMON_TEXT_H_

/*
 * Cuts a script's text into tokens on demand and turns number words into values. lexer_open sets
 * the starting place; lexer_next then skips blanks and comments, picks a token's kind from its
 * first byte and finds its end, while next, line and line_start move together so that positions
 * stay right. Tokens are views into the text, which must outlive them. When lexer_next returns
 * false, the reason is in the lexer's error. script_number uses none of this state: it works on a
 * word already cut out.
 */
#include "script/script_internal.h"

#include <cstring>

#include "common/text.h"

namespace {

// Brackets, '%', '-' and '.' belong to words, so "RAM[0]%D1.6.1" and "output-file" each come out
// as one token. strchr also finds the zero that ends its list, hence the test for '\0' before it.
bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || (c != '\0' && std::strchr("_.$-[]%", c));
}

bool is_operator_byte(char c) {
  return c != '\0' && std::strchr("<>=", c) != nullptr;
}

// Columns count bytes from 1, and hold only for a place on the lexer's current line.
int64_t column_of(const Lexer* lexer, size_t at) {
  return static_cast<int64_t>(at - lexer->line_start) + 1;
}

bool lexer_fail(Lexer* lexer, ScriptCode code, size_t at, std::string message) {
  lexer->error =
      LexerError{code, lexer->line, column_of(lexer, at), std::move(message)};
  return false;
}

void new_line(Lexer* lexer, size_t after) {
  lexer->line += 1;
  lexer->line_start = after;
}

// A block comment may span lines; its line and column are where it began.
bool skip_block_comment(Lexer* lexer) {
  const std::string_view text = lexer->text;
  const size_t start = lexer->next;
  // Saved before the loop moves the line on, which is why the error below is filled in directly:
  // lexer_fail would give the line reached, not this one.
  const int64_t line = lexer->line;
  const int64_t column = column_of(lexer, start);
  for (size_t i = start + 2; i < text.size(); ++i) {
    if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') {
      lexer->next = i + 2;
      return true;
    }
    if (text[i] == '\n') new_line(lexer, i + 1);
  }
  lexer->error = LexerError{SCRIPT_UNCLOSED_COMMENT, line, column,
                            "this comment has no closing \"*/\""};
  return false;
}

bool skip_blanks(Lexer* lexer) {
  const std::string_view text = lexer->text;
  while (lexer->next < text.size()) {
    const char c = text[lexer->next];
    const char after =
        lexer->next + 1 < text.size() ? text[lexer->next + 1] : 0;
    if (c == '\n') {
      lexer->next += 1;
      new_line(lexer, lexer->next);
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      lexer->next += 1;
    } else if (c == '/' && after == '/') {
      // The line end is left for the next round, which counts it.
      while (lexer->next < text.size() && text[lexer->next] != '\n')
        lexer->next += 1;
    } else if (c == '/' && after == '*') {
      if (!skip_block_comment(lexer)) return false;
    } else {
      return true;
    }
  }
  return true;
}

// A text ends on its line.
bool read_text(Lexer* lexer, size_t start) {
  const std::string_view text = lexer->text;
  size_t i = start + 1;
  // There are no escapes: a backslash is an ordinary byte, and the next quote closes the text.
  while (i < text.size() && text[i] != '"' && text[i] != '\n')
    i += 1;
  if (i >= text.size() || text[i] != '"')
    return lexer_fail(lexer, SCRIPT_UNCLOSED_TEXT, start,
                      "this text has no closing '\"' on its line");
  lexer->next = i + 1;
  return true;
}

// TOKEN_END here means that c is no token by itself; lexer_next turns it into an error.
TokenKind single_kind(char c) {
  switch (c) {
  case ',':
  case ';':
  case '!':
    return TOKEN_SEPARATOR;
  case '{':
    return TOKEN_OPEN;
  case '}':
    return TOKEN_CLOSE;
  default:
    return TOKEN_END;
  }
}

}  // namespace

void lexer_open(Lexer* lexer, std::string_view text) {
  *lexer = Lexer{text, 0, 1, 0, LexerError{}};
}

bool lexer_next(Lexer* lexer, Token* token) {
  if (!skip_blanks(lexer)) return false;
  const std::string_view text = lexer->text;
  const size_t start = lexer->next;
  *token = Token{TOKEN_END, text.substr(start, 0), lexer->line,
                 column_of(lexer, start)};
  // The end of the text is a token, not a failure, and asking again gives it again.
  if (start == text.size()) return true;
  const char c = text[start];
  size_t end = start + 1;
  if (is_word_byte(c)) {
    token->kind = TOKEN_WORD;
    while (end < text.size() && is_word_byte(text[end]))
      end += 1;
  } else if (is_operator_byte(c)) {
    token->kind = TOKEN_OPERATOR;
    while (end < text.size() && is_operator_byte(text[end]))
      end += 1;
  } else if (c == '"') {
    token->kind = TOKEN_TEXT;
    if (!read_text(lexer, start)) return false;
    end = lexer->next;
  } else {
    token->kind = single_kind(c);
    if (token->kind == TOKEN_END)
      return lexer_fail(lexer, SCRIPT_UNEXPECTED_CHARACTER, start,
                        "unexpected character \"" +
                            escape_bytes(text.substr(start, 1)) + "\"");
  }
  lexer->next = end;
  // A text token keeps both its quotes.
  token->text = text.substr(start, end - start);
  return true;
}

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

}  // namespace

bool script_number(std::string_view text, int64_t* value) {
  int base = 10;
  if (text.size() >= 2 && text[0] == '%') {
    const char prefix = text[1];
    base = prefix == 'X' ? 16 : prefix == 'B' ? 2 : prefix == 'D' ? 10 : 0;
    if (base == 0) return false;
    text.remove_prefix(2);
  }
  // A sign is taken only in decimal, after any prefix: "-5" and "%D-5" both give -5, while "%X-5"
  // fails at its '-'.
  const bool negative = base == 10 && !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 64) return false;
  uint64_t number = 0;
  for (char c : text) {
    const int digit = digit_value(c);
    if (digit >= base) return false;
    // Tested before multiplying, this keeps number at or below 2^62 + 15, so neither the next step
    // nor the cast to int64_t overflows. "%X1F" goes 1, then 1 * 16 + 15 = 31.
    if (number > (UINT64_C(1) << 62) / base) return false;
    number = number * base + digit;
  }
  *value =
      negative ? -static_cast<int64_t>(number) : static_cast<int64_t>(number);
  return true;
}

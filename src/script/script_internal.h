#ifndef SCRIPT_SCRIPT_INTERNAL_H_
#define SCRIPT_SCRIPT_INTERNAL_H_

// What the files of the script room share: the tokens of a script and the
// reading of its numbers.

#include <cstdint>
#include <string>
#include <string_view>

#include "script/script.h"

constexpr int64_t SCRIPT_KEYBOARD = 24576;  // the last RAM word

enum TokenKind {
  TOKEN_END = 0,
  TOKEN_WORD = 1,       // a command, a name, a number, a column
  TOKEN_OPERATOR = 2,   // <, >, = and their pairs
  TOKEN_SEPARATOR = 3,  // , ; !
  TOKEN_OPEN = 4,       // {
  TOKEN_CLOSE = 5,      // }
  TOKEN_TEXT = 6,       // "..." with its quotes
};

struct Token {
  TokenKind kind;
  std::string_view text;
  int64_t line;
  int64_t column;
};

struct LexerError {
  ScriptCode code;
  int64_t line;
  int64_t column;
  std::string message;
};

struct Lexer {
  std::string_view text;
  size_t next;
  int64_t line;
  size_t line_start;
  LexerError error;
};

void lexer_open(Lexer* lexer, std::string_view text);

// The next token, past blanks and comments; false, with lexer->error set,
// at a byte no token begins with or a comment or text never closed.
bool lexer_next(Lexer* lexer, Token* token);

// A number as a script writes it: decimal, perhaps negative, or %D, %X or
// %B and its digits; false for anything else or a value past 64 bits.
bool script_number(std::string_view text, int64_t* value);

// The lines a finished script shows on the output: passed (not when
// quiet), failed with its explanation, or stopped.
void script_report(ScriptResult* result, bool quiet);

#endif  // SCRIPT_SCRIPT_INTERNAL_H_

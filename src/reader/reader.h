#ifndef READER_READER_H_
#define READER_READER_H_

// The source as bytes in memory, read line by line. Every reading of a
// run (the assemble pass, the listing, the messages' echo) reads the same
// bytes, so a source that can be read only once, a pipe, is read alike by
// all of them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/pages.h"

// What a source line holds, once its comment and blanks are gone.
enum LineKind {
  LINE_NONE = 0,   // blank or comment only
  LINE_A = 1,      // begins with '@'
  LINE_C = 2,      // a compute instruction
  LINE_LABEL = 3,  // begins with '('
};

// How a label line is written, beyond its name.
enum LabelShape {
  LABEL_CLOSED = 0,      // "(NAME)"
  LABEL_UNCLOSED = 1,    // "(NAME", no ')'
  LABEL_TEXT_AFTER = 2,  // "(NAME)text", the text ignored
};

// The bytes of a source; whoever holds them keeps them while they are read.
struct SourceText {
  const char* data;
  size_t size;
};

inline SourceText source_text(std::string_view bytes) {
  return SourceText{bytes.data(), bytes.size()};
}

// Bytes read from a file, held while they are read.
struct SourceBytes {
  PopulatedBuffer data;
  size_t size = 0;
};

inline SourceText source_text(const SourceBytes& bytes) {
  return SourceText{bytes.data.get(), bytes.size};
}

// Reads the whole of an open file, from where its stream stands, into
// bytes. Returns 0, or the system's error number for a failed read.
int source_read(FILE* file, SourceBytes* bytes);

// Reads one source line by line: a line ends at a line feed, and a CR
// directly before it belongs to the line end. A physical line is one line,
// whatever its length. The text and field views point into the source or
// into the parser's own buffer, and are invalidated by the next
// parser_advance.
struct Parser {
  Parser() = default;
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  const char* begin = nullptr;  // the source
  const char* next = nullptr;   // where the next line starts
  const char* end = nullptr;
  int64_t line_number = 0;
  std::string_view raw_line;
  std::vector<char> work_buffer;  // holds work_line when it is a copy
  std::string_view work_line;     // without comment, spaces and tabs
  std::string_view symbol;
  std::string_view dest;
  std::string_view comp;
  std::string_view jump;
  LineKind kind = LINE_NONE;
  LabelShape label_shape = LABEL_CLOSED;
};

// Starts reading text from its first line.
void parser_open(Parser* parser, SourceText text);

// Reads and classifies the next line; false at the end of the source.
bool parser_advance(Parser* parser);

// A line of the plainest shape, which most lines of a program have: blanks,
// one token without a blank or a control byte in it (or a label's name
// between its parentheses), perhaps blanks and a comment, and the line end.
// A comment with no blank before it is part of an @ or compute token. The
// token's bytes come packed into two words as well, the first in the lowest
// byte and zeros after the last, the form the caches of the pass take as their
// keys.
struct ScannedLine {
  // LINE_NONE, LINE_A (the token follows '@'), LINE_C, or LINE_LABEL (the
  // token is the name in "(NAME)")
  LineKind kind;
  const char* token;   // in the source
  size_t length;       // 1 to 64
  int64_t column;      // the token's 1-based byte column
  uint64_t packed[2];  // the token's first eight bytes, and the next eight
};

// Reads the plainest lines of a source in one pass over their bytes,
// without copying or splitting them, beside a parser that reads every
// other line: a reader holds its place in locals of its own, so that a
// loop over lines keeps it in registers.
struct LineScanner {
  const char* next;        // where the next line starts
  const char* line_start;  // where the line last read starts
  const char* limit;       // no line starts this near the end
  const char* end;
  int64_t line_number;  // of the line last read
};

// A scanner at the parser's place.
LineScanner scanner_at(const Parser* parser);

// Reads the next line when it has the plainest shape and lies far enough
// from the source's end for whole words to be read; otherwise reads
// nothing and returns false, for the parser to read it. Every line in
// error is the parser's to read.
bool scanner_read(LineScanner* scanner, ScannedLine* line);

// Steps back before the line just read, for the parser to read it in full.
void scanner_unread(LineScanner* scanner);

// Moves the parser to the scanner's place, and the scanner to the
// parser's after it has read on.
void parser_take_place(Parser* parser, const LineScanner& scanner);
void scanner_take_place(LineScanner* scanner, const Parser& parser);

// Packs up to 8 bytes as the scanner packs a token's words.
uint64_t pack_bytes(const char* bytes, size_t count);

// The lines of a source as a reader that only shows them reads them, its
// place held in locals of its own: each line's text, as parser_skim
// gives it, and its kind.
struct LineSkimmer {
  const char* next;
  const char* end;
};

struct SkimmedLine {
  std::string_view text;
  LineKind kind;
};

// The next line, as parser_skim reads it; false at the end.
bool skimmer_read(LineSkimmer* skimmer, SkimmedLine* line);

// Reads the next line only as far as showing it takes: its text and its
// kind, without its fields or its cleaned text; false at the end.
bool parser_skim(Parser* parser);

// Reads on until line is the current line; false when the source ends
// before it. Lines before the current one cannot be reached.
bool parser_read_to(Parser* parser, int64_t line);

LineKind parser_line_kind(const Parser* parser);
std::string_view parser_symbol(const Parser* parser);
std::string_view parser_dest(const Parser* parser);
std::string_view parser_comp(const Parser* parser);
std::string_view parser_jump(const Parser* parser);
// The line without its comment, spaces and tabs.
std::string_view parser_clean_text(const Parser* parser);
// The shape of a label line.
LabelShape parser_label_shape(const Parser* parser);
// 1 for the first line; every line counts, blank and comment lines too.
int64_t parser_line_number(const Parser* parser);
// The line as read, without its line end and up to any byte 0.
std::string_view parser_line_text(const Parser* parser);

// The 1-based byte column, in the line as read, where a field of the
// current line (a view into the cleaned text) begins; an empty field
// points just after the text before it.
int64_t parser_column(const Parser* parser, std::string_view field);

// The columns of a field in the line as read: from its first byte to just
// after its last, blanks inside it included; an empty field is an empty
// range where it would begin.
void parser_field_range(const Parser* parser, std::string_view field,
                        int64_t* column, int64_t* end_column);

// The field of a line that a cursor stands in, as the parser reads the
// line: what an editor may offer to complete there.
enum CursorField {
  CURSOR_LINE_START = 0,   // only blanks before it: a new instruction
  CURSOR_ARGUMENT = 1,     // after '@'
  CURSOR_LABEL = 2,        // after '('
  CURSOR_FIRST_FIELD = 3,  // a compute's dest, or its comp when no '='
  CURSOR_COMP = 4,         // after '='
  CURSOR_JUMP = 5,         // after ';'
  CURSOR_IGNORED = 6,      // in a comment, or after a byte 0
};

struct FieldAtCursor {
  CursorField field;
  // The field's bytes in the line, blanks inside it included; an empty
  // field is empty where it would begin.
  size_t start;
  size_t end;
};

// The field of a line (without its line end) that a cursor just before
// the byte at cursor stands in.
FieldAtCursor parser_field_at(std::string_view line, size_t cursor);

#endif  // READER_READER_H_

#ifndef READER_READER_H_
#define READER_READER_H_

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

// What a source line holds, once its comment and blanks are gone.
enum LineKind {
  LINE_NONE = 0,   // blank or comment only
  LINE_A = 1,      // begins with '@'
  LINE_C = 2,      // a compute instruction
  LINE_LABEL = 3,  // begins with '('
};

// Where a pass reads its lines: the file at path, or, when text is not
// nullptr, size bytes held in memory (path then only names them). Both are
// read by the same line rules.
struct Source {
  const char* path;
  const char* text;
  size_t size;
};

// How a label line is written, beyond its name.
enum LabelShape {
  LABEL_CLOSED = 0,      // "(NAME)"
  LABEL_UNCLOSED = 1,    // "(NAME", no ')'
  LABEL_TEXT_AFTER = 2,  // "(NAME)text", the text ignored
};

// Reads one source line by line. A physical line is one line, whatever
// its length: the buffer grows until it holds the whole line. The text and
// field views point into the buffers and are invalidated by the next
// parser_advance.
struct Parser {
  FILE* stream = nullptr;
  std::vector<char> buffer;
  size_t buffer_pos = 0;  // where the next line starts
  size_t buffer_end = 0;
  int64_t line_number = 0;
  std::string_view raw_line;
  std::vector<char> work_buffer;  // holds work_line; only grows
  std::string_view work_line;     // without comment, spaces and tabs
  std::string_view symbol;
  std::string_view dest;
  std::string_view comp;
  std::string_view jump;
  LineKind kind = LINE_NONE;
  LabelShape label_shape = LABEL_CLOSED;
  bool quiet = false;        // a read error ends the source, silently
  bool read_failed = false;  // set when a quiet read failed

  // A run ends by exiting, but a pass that unwinds must not leak the file.
  ~Parser() {
    if (stream != nullptr) std::fclose(stream);
  }
};

// Opens the source for reading; ends the process when its file cannot be
// opened.
void parser_open(Parser* parser, const Source& source);

// As parser_open for a second reading that may fail without ending the
// run: false when the file cannot be opened; a read error later ends the
// source early and sets read_failed.
bool parser_open_quiet(Parser* parser, const Source& source);

// Reads on until line is the current line, for a second reading that
// looks at a few lines; false when the source ends, or a quiet read fails,
// before it. Lines before the current one cannot be reached.
bool parser_read_to(Parser* parser, int64_t line);

// False once the end of the source has been reached.
bool parser_has_more(const Parser* parser);

// Reads and classifies the next line; false at the end of the source, which
// is then closed. A read error ends the process.
bool parser_advance(Parser* parser);

LineKind parser_line_kind(const Parser* parser);
std::string_view parser_symbol(const Parser* parser);
std::string_view parser_dest(const Parser* parser);
std::string_view parser_comp(const Parser* parser);
std::string_view parser_jump(const Parser* parser);
// The line without its comment, spaces and tabs.
std::string_view parser_clean_text(const Parser* parser);
// The shape of a label line.
LabelShape parser_label_shape(const Parser* parser);
// The 1-based byte column, in the line as read, where a field of the
// current line (a view into the cleaned text) begins; an empty field
// points just after the text before it.
int64_t parser_column(const Parser* parser, std::string_view field);
// 1 for the first line; every line counts, blank and comment lines too.
int64_t parser_line_number(const Parser* parser);
// The line as read, without its line end and up to any byte 0.
std::string_view parser_line_text(const Parser* parser);

#endif  // READER_READER_H_

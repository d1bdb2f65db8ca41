#include "reader/reader.h"

#include <array>
#include <cstring>

#include "common/fatal.h"

namespace {

constexpr size_t READ_CHUNK = 1 << 16;

// Moves the unfinished line to the front, grows the buffer when the line
// fills it, and reads more; false at the end of the file, which is then
// closed.
bool fill_buffer(Parser* parser) {
  if (parser->stream == nullptr) return false;
  std::vector<char>& buffer = parser->buffer;
  const size_t kept = parser->buffer_end - parser->buffer_pos;
  std::memmove(buffer.data(), buffer.data() + parser->buffer_pos, kept);
  parser->buffer_pos = 0;
  parser->buffer_end = kept;
  if (kept == buffer.size()) buffer.resize(2 * buffer.size());
  size_t got =
      std::fread(buffer.data() + kept, 1, buffer.size() - kept, parser->stream);
  if (std::ferror(parser->stream)) {
    if (!parser->quiet) fatal_system("I/O error on input file: ");
    parser->read_failed = true;
    got = 0;
  }
  parser->buffer_end += got;
  if (got > 0) return true;
  std::fclose(parser->stream);
  parser->stream = nullptr;
  return false;
}

enum LineEnd { NO_LINE, ENDS_IN_LF, ENDS_AT_EOF };

// Points raw_line at the bytes up to the next line feed, refilling as often
// as a long line needs.
LineEnd read_physical_line(Parser* parser) {
  size_t scanned = 0;  // bytes of this line known to hold no line feed
  for (;;) {
    const char* start = parser->buffer.data() + parser->buffer_pos;
    const size_t available = parser->buffer_end - parser->buffer_pos;
    const void* lf = std::memchr(start + scanned, '\n', available - scanned);
    if (lf != nullptr) {
      const size_t length = static_cast<const char*>(lf) - start;
      parser->raw_line = std::string_view(start, length);
      parser->buffer_pos += length + 1;
      return ENDS_IN_LF;
    }
    scanned = available;
    if (fill_buffer(parser)) continue;
    if (available == 0) return NO_LINE;
    // The refill may have moved the line to the front of the buffer.
    parser->raw_line =
        std::string_view(parser->buffer.data() + parser->buffer_pos, available);
    parser->buffer_pos = parser->buffer_end;
    return ENDS_AT_EOF;
  }
}

// A CR directly before the LF belongs to the line end.
std::string_view trim_line_end(std::string_view line, LineEnd end) {
  if (end == ENDS_IN_LF && !line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  return line;
}

// A byte 0 ends the text the way a C string would.
std::string_view cut_at_nul(std::string_view line, size_t from) {
  const void* nul = std::memchr(line.data() + from, '\0', line.size() - from);
  if (nul == nullptr) return line;
  return line.substr(0, static_cast<const char*>(nul) - line.data());
}

enum CharClass : unsigned char { ORDINARY, BLANK, SLASH, NUL };

constexpr std::array<CharClass, 256> make_char_classes() {
  std::array<CharClass, 256> classes{};
  classes[' '] = classes['\t'] = BLANK;
  classes['/'] = SLASH;
  classes['\0'] = NUL;
  return classes;
}

constexpr std::array<CharClass, 256> CHAR_CLASSES = make_char_classes();

CharClass class_of(char c) {
  return CHAR_CLASSES[static_cast<unsigned char>(c)];
}

// The working copy of the line from byte from on, where the bytes before
// it are blanks and then plain text from start. One scan does the work:
// the text ends at a byte 0, the working copy loses its comment, then every
// space and tab. The comment is cut first, so "/ /" is not one; the text
// after a comment is searched for a byte 0 apart.
void copy_cleaned(Parser* parser, size_t start, size_t from) {
  const std::string_view raw = parser->raw_line;
  std::vector<char>& work = parser->work_buffer;
  if (work.size() < raw.size()) work.resize(raw.size());
  char* const first = work.data();
  std::memcpy(first, raw.data() + start, from - start);
  char* out = first + (from - start);
  for (size_t i = from; i < raw.size(); ++i) {
    const char c = raw[i];
    const CharClass kind = class_of(c);
    // Blanks and ordinary bytes alternate unpredictably; no branch on them.
    *out = c;
    out += kind != BLANK;
    if (kind <= BLANK) continue;
    if (kind == NUL) {
      out -= 1;
      parser->raw_line = raw.substr(0, i);
      break;
    }
    if (i + 1 < raw.size() && raw[i + 1] == '/') {
      out -= 1;
      parser->raw_line = cut_at_nul(raw, i);
      break;
    }
  }
  parser->work_line = std::string_view(first, out - first);
}

// Most lines are an indent and then text without a blank, a slash or a
// byte 0: their cleaned text is the end of the line itself, and nothing is
// copied.
void clean_line(Parser* parser) {
  const std::string_view raw = parser->raw_line;
  size_t start = 0;
  while (start < raw.size() && class_of(raw[start]) == BLANK)
    ++start;
  size_t plain = start;
  while (plain < raw.size() && class_of(raw[plain]) == ORDINARY)
    ++plain;
  if (plain == raw.size()) {
    parser->work_line = raw.substr(start);
    return;
  }
  copy_cleaned(parser, start, plain);
}

// Compute fields are a few bytes long: a plain loop beats a call to memchr.
size_t find_short(std::string_view text, char c) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == c) return i;
  return std::string_view::npos;
}

// dest=comp;jump, where the first '=' and then the first ';' decide.
void split_compute(Parser* parser, std::string_view rest) {
  parser->kind = LINE_C;
  const size_t equals = find_short(rest, '=');
  if (equals != std::string_view::npos) {
    parser->dest = rest.substr(0, equals);
    rest.remove_prefix(equals + 1);
  }
  const size_t semicolon = find_short(rest, ';');
  if (semicolon != std::string_view::npos) {
    parser->jump = rest.substr(semicolon + 1);
    rest = rest.substr(0, semicolon);
  }
  parser->comp = rest;
}

void classify_line(Parser* parser) {
  const std::string_view work = parser->work_line;
  parser->kind = LINE_NONE;
  parser->label_shape = LABEL_CLOSED;
  parser->symbol = parser->dest = parser->comp = parser->jump = {};
  if (work.empty()) return;
  switch (work[0]) {
  case '(': {
    // A missing ')' is accepted; anything after it is ignored.
    parser->kind = LINE_LABEL;
    const size_t close = work.find(')');
    parser->symbol = work.substr(1, close - 1);
    parser->label_shape = close == std::string_view::npos ? LABEL_UNCLOSED
                          : close + 1 < work.size()       ? LABEL_TEXT_AFTER
                                                          : LABEL_CLOSED;
    break;
  }
  case '@':
    parser->kind = LINE_A;
    parser->symbol = work.substr(1);
    break;
  default:
    split_compute(parser, work);
  }
}

}  // namespace

bool parser_open_quiet(Parser* parser, const Source& source) {
  if (source.text != nullptr) {
    parser_open(parser, source);
    parser->quiet = true;
    return true;
  }
  if (parser->stream != nullptr) std::fclose(parser->stream);
  *parser = Parser{};
  parser->quiet = true;
  parser->stream = std::fopen(source.path, "rb");
  if (parser->stream == nullptr) return false;
  parser->buffer.resize(READ_CHUNK);
  return true;
}

void parser_open(Parser* parser, const Source& source) {
  if (parser->stream != nullptr) std::fclose(parser->stream);
  *parser = Parser{};
  if (source.text != nullptr) {
    // Text in memory is the buffer after its one and only fill; one spare
    // byte keeps the buffer's storage real when the text is empty.
    parser->buffer.resize(source.size + 1);
    std::memcpy(parser->buffer.data(), source.text, source.size);
    parser->buffer_end = source.size;
    return;
  }
  // Binary mode everywhere: line ends are the parser's business, so every
  // platform reads a source alike and 0x1A is an ordinary byte.
  parser->stream = std::fopen(source.path, "rb");
  if (parser->stream == nullptr)
    fatal_system("Could not open input file \"%s\": ", source.path);
  parser->buffer.resize(READ_CHUNK);
}

bool parser_has_more(const Parser* parser) {
  return parser->stream != nullptr || parser->buffer_pos < parser->buffer_end;
}

bool parser_advance(Parser* parser) {
  parser->kind = LINE_NONE;
  const LineEnd end = read_physical_line(parser);
  if (end == NO_LINE) return false;
  parser->line_number += 1;
  parser->raw_line = trim_line_end(parser->raw_line, end);
  clean_line(parser);
  classify_line(parser);
  return true;
}

LineKind parser_line_kind(const Parser* parser) {
  return parser->kind;
}
std::string_view parser_symbol(const Parser* parser) {
  return parser->symbol;
}
std::string_view parser_dest(const Parser* parser) {
  return parser->dest;
}
std::string_view parser_comp(const Parser* parser) {
  return parser->comp;
}
std::string_view parser_jump(const Parser* parser) {
  return parser->jump;
}

std::string_view parser_clean_text(const Parser* parser) {
  return parser->work_line;
}

int64_t parser_line_number(const Parser* parser) {
  return parser->line_number;
}

std::string_view parser_line_text(const Parser* parser) {
  return parser->raw_line;
}

LabelShape parser_label_shape(const Parser* parser) {
  return parser->label_shape;
}

// The cleaned text is the line's bytes before any comment with the blanks
// taken out, so its nth byte is the nth byte of the line that is not a
// blank.
int64_t parser_column(const Parser* parser, std::string_view field) {
  const size_t offset =
      static_cast<size_t>(field.data() - parser->work_line.data());
  const std::string_view raw = parser->raw_line;
  size_t kept = 0;
  size_t after_kept = 0;  // just after the last byte kept so far
  for (size_t i = 0; i < raw.size() && kept < parser->work_line.size(); ++i) {
    if (raw[i] == ' ' || raw[i] == '\t') continue;
    if (kept == offset) return static_cast<int64_t>(i) + 1;
    kept += 1;
    after_kept = i + 1;
  }
  return static_cast<int64_t>(after_kept) + 1;
}

bool parser_read_to(Parser* parser, int64_t line) {
  while (parser->line_number < line && parser_has_more(parser) &&
         parser_advance(parser)) {
  }
  return parser->line_number == line && !parser->read_failed;
}

#include "reader/reader.h"

#include <cstring>

#include "common/fatal.h"

namespace {

constexpr size_t READ_CHUNK = 1 << 16;

// Refills the buffer; false at the end of the file, which is then closed.
bool fill_buffer(Parser* parser) {
  if (parser->stream == nullptr) return false;
  const size_t got =
      std::fread(parser->buffer.data(), 1, READ_CHUNK, parser->stream);
  if (std::ferror(parser->stream)) fatal_system("I/O error on input file: ");
  parser->buffer_pos = 0;
  parser->buffer_end = got;
  if (got > 0) return true;
  std::fclose(parser->stream);
  parser->stream = nullptr;
  return false;
}

enum LineEnd { NO_LINE, ENDS_IN_LF, ENDS_AT_EOF };

// Appends the bytes up to the next line feed to raw_line, across refills.
LineEnd read_physical_line(Parser* parser) {
  std::string& line = parser->raw_line;
  line.clear();
  bool got_bytes = false;
  for (;;) {
    if (parser->buffer_pos == parser->buffer_end && !fill_buffer(parser))
      return got_bytes ? ENDS_AT_EOF : NO_LINE;
    got_bytes = true;
    const char* start = parser->buffer.data() + parser->buffer_pos;
    const size_t available = parser->buffer_end - parser->buffer_pos;
    const void* lf = std::memchr(start, '\n', available);
    const size_t taken =
        lf ? static_cast<size_t>(static_cast<const char*>(lf) - start)
           : available;
    line.append(start, taken);
    parser->buffer_pos += taken;
    if (lf == nullptr) continue;
    parser->buffer_pos += 1;
    return ENDS_IN_LF;
  }
}

// A CR directly before the LF belongs to the line end; a byte 0 ends the
// text the way a C string would.
void trim_line(std::string* line, LineEnd end) {
  if (end == ENDS_IN_LF && !line->empty() && line->back() == '\r')
    line->pop_back();
  const size_t nul = line->find('\0');
  if (nul != std::string::npos) line->resize(nul);
}

// The working copy loses its comment, then every space and tab; the comment
// is cut first, so "/ /" is not one.
void clean_line(Parser* parser) {
  const std::string& raw = parser->raw_line;
  std::string& work = parser->work_line;
  work.resize(raw.size());
  const size_t n = raw.size();
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = raw[i];
    if (c == '/' && i + 1 < n && raw[i + 1] == '/') break;
    if (c != ' ' && c != '\t') work[kept++] = c;
  }
  work.resize(kept);
}

// dest=comp;jump, where the first '=' and then the first ';' decide.
void split_compute(Parser* parser, std::string_view rest) {
  parser->kind = LINE_C;
  const size_t equals = rest.find('=');
  if (equals != std::string_view::npos) {
    parser->dest = rest.substr(0, equals);
    rest.remove_prefix(equals + 1);
  }
  const size_t semicolon = rest.find(';');
  if (semicolon != std::string_view::npos) {
    parser->jump = rest.substr(semicolon + 1);
    rest = rest.substr(0, semicolon);
  }
  parser->comp = rest;
}

void classify_line(Parser* parser) {
  const std::string_view work = parser->work_line;
  parser->kind = LINE_NONE;
  parser->symbol = parser->dest = parser->comp = parser->jump = {};
  if (work.empty()) return;
  switch (work[0]) {
  case '(':
    // A missing ')' is accepted; anything after it is ignored.
    parser->kind = LINE_LABEL;
    parser->symbol = work.substr(1, work.find(')') - 1);
    break;
  case '@':
    parser->kind = LINE_A;
    parser->symbol = work.substr(1);
    break;
  default:
    split_compute(parser, work);
  }
}

}  // namespace

void parser_open(Parser* parser, const char* path) {
  *parser = Parser{};
  // Binary mode everywhere: line ends are the parser's business, so every
  // platform reads a source alike and 0x1A is an ordinary byte.
  parser->stream = std::fopen(path, "rb");
  if (parser->stream == nullptr)
    fatal_system("Could not open input file \"%s\": ", path);
  parser->buffer.resize(READ_CHUNK);
}

bool parser_has_more(const Parser* parser) {
  return parser->stream != nullptr ||
         parser->buffer_pos < parser->buffer_end;
}

bool parser_advance(Parser* parser) {
  parser->kind = LINE_NONE;
  const LineEnd end = read_physical_line(parser);
  if (end == NO_LINE) return false;
  parser->line_number += 1;
  trim_line(&parser->raw_line, end);
  clean_line(parser);
  classify_line(parser);
  return true;
}

LineKind parser_line_kind(const Parser* parser) { return parser->kind; }
std::string_view parser_symbol(const Parser* parser) { return parser->symbol; }
std::string_view parser_dest(const Parser* parser) { return parser->dest; }
std::string_view parser_comp(const Parser* parser) { return parser->comp; }
std::string_view parser_jump(const Parser* parser) { return parser->jump; }

int64_t parser_line_number(const Parser* parser) {
  return parser->line_number;
}

std::string_view parser_line_text(const Parser* parser) {
  return parser->raw_line;
}

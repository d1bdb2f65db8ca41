#include <cstddef>
#include <cstring>

#include "common/words.h"
#include "reader/reader.h"
#include "reader/reader_internal.h"

// The plainest lines are read eight bytes at a time: one word finds the
// indent, one or two the token and its end (a few more a long name), with
// no call and no branch per byte. Anything else is left to parser_advance,
// which reads every shape.

namespace {

// Whole words are read from a line's start up to this far on: a line
// nearer the end is read by the parser. A token is read as far as
// LONGEST_TOKEN bytes, an indent as far as half the margin.
constexpr ptrdiff_t MARGIN = 128;
constexpr size_t LONGEST_TOKEN = 64;

// The first byte that ends a token: a blank, a line end, a control byte.
// A comment written with no blank before it is taken into the token, which
// then is no name and no text the pass's caches hold: looking for the
// slash costs more than such lines do. A label's name also ends at its
// ')' or at a comment's slash: it is not looked up in a cache, so it must
// not run into a comment.
uint64_t token_ends(uint64_t word, bool label) {
  const uint64_t ends = bytes_at_most_space(word);
  if (!label) return ends;
  return ends | bytes_equal(word, ')') | bytes_equal(word, '/');
}

// Just after the line end at place, or nullptr when place is not one.
const char* after_line_end(const char* place) {
  if (place[0] == '\n') return place + 1;
  if (place[0] == '\r' && place[1] == '\n') return place + 2;
  return nullptr;
}

// Just after the line end that follows a comment; nullptr when the last
// line has none, for the parser to read.
const char* after_comment(const char* comment, const char* end) {
  const void* feed = std::memchr(comment, '\n', end - comment);
  return feed != nullptr ? static_cast<const char*>(feed) + 1 : nullptr;
}

// After a token: the line end, or blanks and then the line end or a
// comment. nullptr for anything else.
const char* after_token(const char* place, const char* limit, const char* end) {
  if (*place == '\n') return place + 1;
  while (*place == ' ' || *place == '\t') {
    if (++place >= limit) return nullptr;
  }
  if (place[0] == '/' && place[1] == '/') return after_comment(place, end);
  return after_line_end(place);
}

// Packs the first 16 bytes of a token of 1 to LONGEST_TOKEN bytes at
// place, a label's name or another token; false when it is empty or
// longer.
bool pack_token(const char* place, ScannedLine* line, bool label) {
  const uint64_t low = load_word(place);
  uint64_t ends = token_ends(low, label);
  if (ends != 0) {
    line->length = first_flagged(ends);
    line->packed[0] = bytes_before(low, ends);
    line->packed[1] = 0;
    return line->length != 0;
  }
  const uint64_t high = load_word(place + 8);
  ends = token_ends(high, label);
  line->packed[0] = low;
  if (ends != 0) {
    line->length = 8 + first_flagged(ends);
    line->packed[1] = bytes_before(high, ends);
    return true;
  }
  line->packed[1] = high;
  for (size_t at = 16; at < LONGEST_TOKEN; at += 8) {
    ends = token_ends(load_word(place + at), label);
    if (ends != 0) {
      line->length = at + first_flagged(ends);
      return true;
    }
  }
  return false;
}

// The first byte of a line that is not a blank, or nullptr past limit.
// Indents are spaces, found a word at a time; a tab is stepped over alone.
const char* skip_indent(const char* place, const char* limit) {
  for (;;) {
    const uint64_t text = bytes_not_space(load_word(place));
    if (text != 0) {
      place += first_flagged(text);
      if (*place != '\t') return place;
      place += 1;
    } else {
      place += 8;
    }
    if (place >= limit) return nullptr;
  }
}

// A line that holds no instruction: nothing, or only a comment.
const char* after_empty_line(const char* first, const char* end) {
  if (first[0] == '/') {
    return first[1] == '/' ? after_comment(first, end) : nullptr;
  }
  return after_line_end(first);
}

// The line read ends just before next, where the scanner moves; false,
// and the scanner stays, when next is nullptr: the line is the parser's.
bool move_past_line(LineScanner* scanner, const char* next) {
  if (next == nullptr) return false;
  scanner->line_start = scanner->next;
  scanner->next = next;
  scanner->line_number += 1;
  return true;
}

// "(NAME)" and the line end, or blanks and a comment; any other shape of
// label line is the parser's.
bool read_label(LineScanner* scanner, const char* open, ScannedLine* line) {
  line->kind = LINE_LABEL;
  line->token = open + 1;
  if (!pack_token(line->token, line, true)) return false;
  const char* close = line->token + line->length;
  if (*close != ')') return false;
  line->column = line->token - scanner->next + 1;
  return move_past_line(
      scanner,
      after_token(close + 1, scanner->limit + MARGIN / 2, scanner->end));
}

}  // namespace

uint64_t pack_bytes(const char* bytes, size_t count) {
  uint64_t packed = 0;
  for (size_t i = 0; i < count && i < 8; ++i)
    packed |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return packed;
}

LineScanner scanner_at(const Parser* parser) {
  // A source shorter than the margin is the parser's alone.
  const char* const limit = parser->end - parser->begin < MARGIN
                                ? parser->begin
                                : parser->end - MARGIN;
  return LineScanner{parser->next, parser->next, limit, parser->end,
                     parser->line_number};
}

bool scanner_read(LineScanner* scanner, ScannedLine* line) {
  const char* const start = scanner->next;
  if (start >= scanner->limit) return false;
  const char* const first = skip_indent(start, scanner->limit + MARGIN / 2);
  if (first == nullptr) return false;
  const LineOpening opening = line_opening(*first);
  if (opening >= OPENS_LABEL) {
    return opening == OPENS_LABEL && read_label(scanner, first, line);
  }
  if (opening == OPENS_EMPTY_OR_COMMENT) {
    line->kind = LINE_NONE;
    return move_past_line(scanner, after_empty_line(first, scanner->end));
  }
  line->kind = static_cast<LineKind>(opening);
  line->token = first + (opening == OPENS_ADDRESS);
  if (!pack_token(line->token, line, false)) return false;
  line->column = line->token - start + 1;
  return move_past_line(scanner,
                        after_token(line->token + line->length,
                                    scanner->limit + MARGIN / 2, scanner->end));
}

void scanner_unread(LineScanner* scanner) {
  scanner->next = scanner->line_start;
  scanner->line_number -= 1;
}

void parser_take_place(Parser* parser, const LineScanner& scanner) {
  parser->next = scanner.next;
  parser->line_number = scanner.line_number;
}

void scanner_take_place(LineScanner* scanner, const Parser& parser) {
  scanner->next = parser.next;
  scanner->line_number = parser.line_number;
}

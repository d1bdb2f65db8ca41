#include "reader/reader.h"

#include "common/words.h"
#include "reader/reader_internal.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t READ_CHUNK = 1 << 16;

// A regular file is read into room of its own size at once; anything else
// (a pipe, a terminal) in chunks, as long as it goes on.
size_t expected_size(FILE* file) {
#ifdef _WIN32
  struct _stat64 info;
  if (_fstat64(_fileno(file), &info) != 0 ||
      (info.st_mode & _S_IFMT) != _S_IFREG)
    return 0;
#else
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
#endif
  return static_cast<size_t>(info.st_size);
}

// A CR directly before the LF belongs to the line end.
std::string_view trim_line_end(std::string_view line, bool ends_in_lf) {
  if (ends_in_lf && !line.empty() && line.back() == '\r') line.remove_suffix(1);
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
  char* out = first;
  // The plain text before the first blank is a few bytes: copied in line.
  for (size_t i = start; i < from; ++i)
    *out++ = raw[i];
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
  } else {
    parser->dest = rest.substr(0, 0);
  }
  const size_t semicolon = find_short(rest, ';');
  if (semicolon != std::string_view::npos) {
    parser->jump = rest.substr(semicolon + 1);
    rest = rest.substr(0, semicolon);
  } else {
    parser->jump = rest.substr(rest.size());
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

// The offset in the line as read of the byte that is the nth of the
// cleaned text (n may be its size: just after the last one kept).
size_t raw_offset(const Parser* parser, size_t n) {
  const std::string_view raw = parser->raw_line;
  size_t kept = 0;
  size_t after_kept = 0;  // just after the last byte kept so far
  for (size_t i = 0; i < raw.size() && kept < parser->work_line.size(); ++i) {
    if (raw[i] == ' ' || raw[i] == '\t') continue;
    if (kept == n) return i;
    kept += 1;
    after_kept = i + 1;
  }
  return after_kept;
}

// The first byte from place on that is not a space or a tab, or end:
// spaces, an indent's usual bytes, eight at a time.
const char* skip_blanks(const char* place, const char* end) {
  while (end - place >= 8) {
    const uint64_t text = bytes_not_space(load_word(place));
    if (text != 0) {
      place += first_flagged(text);
      break;
    }
    place += 8;
  }
  while (place < end && (*place == ' ' || *place == '\t'))
    ++place;
  return place;
}

// The first line feed or byte 0 from place on, or end: eight bytes at a
// time while whole words lie before end.
const char* feed_or_nul(const char* place, const char* end) {
  for (; end - place >= 8; place += 8) {
    const uint64_t flags = first_zero_or(load_word(place), '\n');
    if (flags != 0) return place + first_flagged(flags);
  }
  while (place < end && *place != '\n' && *place != '\0')
    ++place;
  return place;
}

// Past the next *count line feeds from place, or at end when there are
// fewer; *count is left with the feeds not found. The feeds are counted a
// block at a time, then eight bytes at a time, and the word that holds the
// last one is walked.
const char* skip_lines(const char* place, const char* end, int64_t* count) {
  while (*count > 0 && end - place >= static_cast<ptrdiff_t>(FEED_BLOCK)) {
    const int feeds = feeds_in_block(place);
    if (feeds >= *count) break;
    *count -= feeds;
    place += FEED_BLOCK;
  }
  while (*count > 0 && end - place >= 8) {
    uint64_t word;
    std::memcpy(&word, place, 8);
    const int feeds = feeds_in_word(word);
    if (feeds >= *count) break;
    *count -= feeds;
    place += 8;
  }
  for (; *count > 0 && place < end; ++place)
    *count -= *place == '\n';
  return place;
}

// Whether the cleaned text is the end of the line itself, not a copy:
// then a field stands in the line where it is.
bool cleaned_in_place(const Parser* parser) {
  const char* work = parser->work_line.data();
  const std::string_view raw = parser->raw_line;
  return work >= raw.data() && work <= raw.data() + raw.size();
}

// The next physical line as read, without its line end.
bool next_line(Parser* parser) {
  const char* start = parser->next;
  if (start >= parser->end) return false;
  const size_t available = static_cast<size_t>(parser->end - start);
  const void* lf = std::memchr(start, '\n', available);
  const size_t length =
      lf != nullptr ? static_cast<const char*>(lf) - start : available;
  parser->next = start + length + (lf != nullptr);
  parser->line_number += 1;
  parser->raw_line =
      trim_line_end(std::string_view(start, length), lf != nullptr);
  return true;
}

}  // namespace

// The room is not cleared first: every byte of it that is kept was read.
int source_read(FILE* file, SourceBytes* bytes) {
  size_t room = std::max(expected_size(file) + 1, READ_CHUNK);  // and the end
  bytes->data = populated_buffer(room);
  bytes->size = 0;
  for (;;) {
    errno = 0;
    const size_t want = room - bytes->size;
    const size_t got =
        std::fread(bytes->data.get() + bytes->size, 1, want, file);
    bytes->size += got;
    if (std::ferror(file)) return errno != 0 ? errno : EIO;
    if (got < want) return 0;
    // A file that grew, or one of no known size: twice the room.
    SourceBytes larger;
    larger.data = populated_buffer(2 * room);
    std::memcpy(larger.data.get(), bytes->data.get(), bytes->size);
    larger.size = bytes->size;
    *bytes = std::move(larger);
    room *= 2;
  }
}

void parser_open(Parser* parser, SourceText text) {
  parser->begin = text.data;
  parser->next = text.data;
  parser->end = text.data + text.size;
  parser->line_number = 0;
  parser->raw_line = parser->work_line = {};
  parser->symbol = parser->dest = parser->comp = parser->jump = {};
  parser->kind = LINE_NONE;
  parser->label_shape = LABEL_CLOSED;
}

bool parser_advance(Parser* parser) {
  parser->kind = LINE_NONE;
  if (!next_line(parser)) return false;
  clean_line(parser);
  classify_line(parser);
  return true;
}

namespace {

// The kind is the first byte of the cleaned text: the first that is not a
// blank, unless a comment or a byte 0 ends the text before it. Within the
// text a line end is a lone CR, which is text.
LineKind kind_at(const char* first, const char* text_end) {
  if (first >= text_end) return LINE_NONE;
  const LineOpening opening = line_opening(*first);
  if (opening != OPENS_EMPTY_OR_COMMENT) return line_kind_of(opening);
  const bool comment =
      first[0] == '/' && first + 1 < text_end && first[1] == '/';
  return comment ? LINE_NONE : LINE_C;
}

// A line that holds a byte 0, which ends its text but not the line.
void skim_line_with_nul(LineSkimmer* skimmer, const char* first,
                        SkimmedLine* line) {
  const char* const start = skimmer->next;
  const void* lf = std::memchr(first, '\n', skimmer->end - first);
  const char* const stop =
      lf != nullptr ? static_cast<const char*>(lf) : skimmer->end;
  skimmer->next = stop + (lf != nullptr);
  const std::string_view raw =
      trim_line_end(std::string_view(start, stop - start), lf != nullptr);
  line->kind = kind_at(first, raw.data() + raw.size());
  line->text = cut_at_nul(raw, static_cast<size_t>(first - start));
}

}  // namespace

// A line without a byte 0 is read in one pass, eight bytes at a time:
// the indent, then the line end.
bool skimmer_read(LineSkimmer* skimmer, SkimmedLine* line) {
  const char* const start = skimmer->next;
  const char* const end = skimmer->end;
  if (start >= end) return false;
  const char* const first = skip_blanks(start, end);
  const char* const stop = feed_or_nul(first, end);
  const bool feed = stop < end && *stop == '\n';
  if (stop < end && !feed) {
    skim_line_with_nul(skimmer, first, line);
    return true;
  }
  skimmer->next = stop + feed;
  line->text = trim_line_end(std::string_view(start, stop - start), feed);
  line->kind = kind_at(first, line->text.data() + line->text.size());
  return true;
}

bool parser_skim(Parser* parser) {
  LineSkimmer skimmer{parser->next, parser->end};
  SkimmedLine line;
  if (!skimmer_read(&skimmer, &line)) return false;
  parser->next = skimmer.next;
  parser->line_number += 1;
  parser->raw_line = line.text;
  parser->kind = line.kind;
  return true;
}

// The lines before the one asked for are only counted, not cleaned.
bool parser_read_to(Parser* parser, int64_t line) {
  const int64_t skipped = line - 1 - parser->line_number;
  if (skipped > 0 && parser->next < parser->end) {
    int64_t missing = skipped;
    parser->next = skip_lines(parser->next, parser->end, &missing);
    // A last line without its line feed is a line too.
    if (missing > 0 && parser->end[-1] != '\n') missing -= 1;
    parser->line_number += skipped - missing;
  }
  while (parser->line_number < line && parser_advance(parser)) {
  }
  return parser->line_number == line;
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
// blank. Most often the cleaned text is the end of the line itself, and a
// field's column is where it stands.
int64_t parser_column(const Parser* parser, std::string_view field) {
  if (cleaned_in_place(parser))
    return field.data() - parser->raw_line.data() + 1;
  const size_t offset =
      static_cast<size_t>(field.data() - parser->work_line.data());
  return static_cast<int64_t>(raw_offset(parser, offset)) + 1;
}

void parser_field_range(const Parser* parser, std::string_view field,
                        int64_t* column, int64_t* end_column) {
  *column = parser_column(parser, field);
  *end_column = *column;
  if (field.empty()) return;
  if (cleaned_in_place(parser)) {
    *end_column = *column + static_cast<int64_t>(field.size());
    return;
  }
  const size_t last =
      static_cast<size_t>(field.data() - parser->work_line.data()) +
      field.size() - 1;
  *end_column = static_cast<int64_t>(raw_offset(parser, last)) + 2;
}

#include "lsp/lsp_internal.h"

#include <algorithm>
#include <cstring>

#include "common/pages.h"
#include "common/text.h"
#include "common/words.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The code units of the character text begins with, and its bytes: a
// byte that begins no valid UTF-8 sequence counts as one U+FFFD.
size_t character_bytes(std::string_view text, Encoding encoding,
                       int64_t* units) {
  const size_t length = utf8_sequence(text);
  const size_t bytes = length > 0 ? length : 1;
  *units = encoding == ENCODING_UTF8 ? static_cast<int64_t>(bytes)
                                     : (length == 4 ? 2 : 1);
  return bytes;
}

// Where LSP's lines begin: the assembler's, but for a document with a
// lone CR.
const std::vector<uint32_t>& lsp_starts(const Document& document) {
  return document.lsp_lines.empty() ? document.asm_lines : document.lsp_lines;
}

// The index of the line that holds offset, in a table of line starts.
size_t line_of(const std::vector<uint32_t>& starts, size_t offset) {
  const auto after = std::upper_bound(starts.begin(), starts.end(),
                                      static_cast<uint32_t>(offset));
  return static_cast<size_t>(after - starts.begin()) - 1;
}

// Where a line's text ends, before its line end: an LF, a CR LF or a lone
// CR; the last line ends with the text.
size_t line_end(const Document& document, size_t line) {
  const std::string& text = document.text;
  const std::vector<uint32_t>& starts = lsp_starts(document);
  if (line + 1 >= starts.size()) return text.size();
  size_t end = starts[line + 1] - 1;
  if (text[end] == '\n' && end > starts[line] && text[end - 1] == '\r')
    end -= 1;
  return end;
}

bool has_lone_cr(const std::string& text) {
  for (const char *p = text.data(), *end = p + text.size();;) {
    const void* cr = std::memchr(p, '\r', static_cast<size_t>(end - p));
    if (cr == nullptr) return false;
    p = static_cast<const char*>(cr) + 1;
    if (p == end || *p != '\n') return true;
  }
}

#ifdef __SSE2__
// The line feeds among the 64 bytes at bytes, as the bits of a mask.
uint64_t feeds_mask(const char* bytes) {
  const __m128i feed = _mm_set1_epi8('\n');
  uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i chunk =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    mask |= static_cast<uint64_t>(static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, feed))))
            << (16 * k);
  }
  return mask;
}
#else
uint64_t feeds_mask(const char* bytes) {
  uint64_t mask = 0;
  for (int k = 0; k < 8; ++k) {
    const uint64_t flags = bytes_equal(load_word(bytes + 8 * k), '\n') >> 7;
    mask |= ((flags * 0x0102040810204080ull) >> 56) << (8 * k);
  }
  return mask;
}
#endif

}  // namespace

// A lone CR ends a line for LSP only, so without one, which is nearly
// always, the two tables of line starts are the same. The line feeds are
// found 64 bytes at a time, each a bit of a mask taken lowest first, and
// stored through a pointer into room made for the block's 64 at most.
void document_index(Document* document) {
  const std::string& text = document->text;
  std::vector<uint32_t> starts;
  reserve_populated(&starts, text.size() / 8 + 64);
  starts.resize(starts.capacity());
  size_t count = 1;  // starts[0] is the first line's, 0
  size_t i = 0;
  for (; i + 64 <= text.size(); i += 64) {
    if (count + 64 > starts.size()) starts.resize(starts.size() * 2);
    uint32_t* put = starts.data() + count;
    for (uint64_t feeds = feeds_mask(text.data() + i); feeds != 0;
         feeds &= feeds - 1)
      *put++ = static_cast<uint32_t>(i + __builtin_ctzll(feeds) + 1);
    count = static_cast<size_t>(put - starts.data());
  }
  starts.resize(count);
  for (; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(static_cast<uint32_t>(i + 1));
  document->asm_lines.swap(starts);
  document->lsp_lines.clear();
  if (!has_lone_cr(text)) return;
  document->lsp_lines.assign(1, 0);
  for (size_t k = 0; k < text.size(); ++k)
    if (text[k] == '\n' ||
        (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n')))
      document->lsp_lines.push_back(static_cast<uint32_t>(k + 1));
}

// Most lines are ASCII, where a character is a byte in either counting.
namespace {

// Where the ASCII bytes from from on end, at to at most: eight at a time.
size_t ascii_end(std::string_view text, size_t from, size_t to) {
  while (from + 8 <= to && (load_word(text.data() + from) & HIGHS) == 0)
    from += 8;
  while (from < to && static_cast<unsigned char>(text[from]) < 0x80)
    ++from;
  return from;
}

// The position of offset on LSP's line of that index, which holds it.
Position position_on(const Document& document, size_t line, size_t offset,
                     Encoding encoding) {
  const size_t start = lsp_starts(document)[line];
  const std::string_view text(document.text);
  const size_t ascii = ascii_end(text, start, offset);
  int64_t character = static_cast<int64_t>(ascii - start);
  for (size_t i = ascii; i < offset;) {
    int64_t units;
    i += character_bytes(text.substr(i), encoding, &units);
    character += units;
  }
  return Position{static_cast<int64_t>(line), character};
}

// A range's end: on the start's line, counted on from the start.
void range_end(const Document& document, Position start, size_t from, size_t to,
               Encoding encoding, Position* end) {
  const std::vector<uint32_t>& starts = lsp_starts(document);
  const size_t line = static_cast<size_t>(start.line);
  to = std::min(std::max(to, from), document.text.size());
  if (line + 1 < starts.size() && to >= starts[line + 1]) {
    *end = document_position(document, to, encoding);
    return;
  }
  const std::string_view text(document.text);
  *end = start;
  // ASCII bytes are one unit each in every encoding.
  const size_t ascii = ascii_end(text, from, to);
  end->character += static_cast<int64_t>(ascii - from);
  for (size_t i = ascii; i < to;) {
    int64_t units;
    i += character_bytes(text.substr(i), encoding, &units);
    end->character += units;
  }
}

}  // namespace

Position document_position(const Document& document, size_t offset,
                           Encoding encoding) {
  offset = std::min(offset, document.text.size());
  return position_on(document, line_of(lsp_starts(document), offset), offset,
                     encoding);
}

void document_range(const Document& document, size_t from, size_t to,
                    Encoding encoding, Position* start, Position* end) {
  *start = document_position(document, from, encoding);
  range_end(document, *start, from, to, encoding, end);
}

// Without a lone CR each assembler line is LSP's line too: the line is
// known, and only a column past its end needs the search.
void document_line_range(const Document& document, int64_t line, int64_t column,
                         int64_t end_column, Encoding encoding, Position* start,
                         Position* end) {
  const size_t from = document_place(document, line, column);
  const size_t to = document_place(document, line, end_column);
  const std::vector<uint32_t>& starts = document.asm_lines;
  const size_t index = static_cast<size_t>(line - 1);
  if (!document.lsp_lines.empty() || line < 1 || index >= starts.size() ||
      (index + 1 < starts.size() && from >= starts[index + 1])) {
    document_range(document, from, to, encoding, start, end);
    return;
  }
  *start = position_on(document, index, from, encoding);
  range_end(document, *start, from, to, encoding, end);
}

size_t document_offset(const Document& document, Position position,
                       Encoding encoding) {
  if (position.line < 0) return 0;
  const std::vector<uint32_t>& starts = lsp_starts(document);
  if (static_cast<size_t>(position.line) >= starts.size())
    return document.text.size();
  const size_t line = static_cast<size_t>(position.line);
  const size_t end = line_end(document, line);
  const std::string_view text(document.text);
  size_t offset = starts[line];
  for (int64_t character = 0; character < position.character && offset < end;) {
    int64_t units;
    offset += character_bytes(text.substr(offset), encoding, &units);
    character += units;
  }
  return std::min(offset, end);
}

size_t document_place(const Document& document, int64_t line, int64_t column) {
  if (line < 1 || static_cast<size_t>(line) > document.asm_lines.size())
    return document.text.size();
  const size_t start = document.asm_lines[static_cast<size_t>(line - 1)];
  return std::min(
      document.text.size(),
      start + static_cast<size_t>(std::max<int64_t>(column, 1) - 1));
}

int64_t document_asm_line(const Document& document, size_t offset) {
  return static_cast<int64_t>(line_of(document.asm_lines, offset)) + 1;
}

std::string_view document_asm_text(const Document& document, int64_t line) {
  if (line < 1 || static_cast<size_t>(line) > document.asm_lines.size())
    return {};
  const size_t start = document.asm_lines[static_cast<size_t>(line - 1)];
  const size_t end = static_cast<size_t>(line) < document.asm_lines.size()
                         ? document.asm_lines[static_cast<size_t>(line)]
                         : document.text.size();
  return std::string_view(document.text).substr(start, end - start);
}

void document_replace(Document* document, size_t start, size_t end,
                      std::string_view text) {
  start = std::min(start, document->text.size());
  end = std::min(std::max(end, start), document->text.size());
  document->text.replace(start, end - start, text.data(), text.size());
  document_index(document);
}

// ASCII, the most of what is written, is valid as it stands.
void write_text(JsonWriter* out, std::string_view text) {
  bool ascii = true;
  for (char c : text)
    ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    out->String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return;
  }
  const std::string valid = valid_utf8(text);
  out->String(valid.c_str(), static_cast<rapidjson::SizeType>(valid.size()));
}

// The bytes a JSON string cannot hold as they are, or that may begin a
// sequence to check: control bytes, '"', '\\', and every byte from 0x80.
struct Special {
  bool byte[256];
};

constexpr Special make_special() {
  Special table{};
  for (int c = 0; c < 256; ++c)
    table.byte[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  return table;
}

constexpr Special SPECIAL = make_special();

void append_escape(std::string* out, unsigned char c) {
  const char* const SHORT = "\b\t\n\f\r";
  const char* found = c != 0 ? std::strchr(SHORT, c) : nullptr;
  *out += '\\';
  if (c == '"' || c == '\\')
    *out += static_cast<char>(c);
  else if (found != nullptr)
    *out += "btnfr"[found - SHORT];
  else
    append_format(out, "u%04X", c);
}

// The escapes RapidJSON writes: the short ones where JSON has them, else
// \u00XX; a text with bytes past ASCII is made valid UTF-8 first.
// The rest of a string once a byte past ASCII is met: valid UTF-8 now,
// so only the bytes below 0x20, '"' and '\\' are escaped.
void append_escaped_utf8(std::string* out, std::string_view text) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!SPECIAL.byte[c] || c >= 0x80) continue;
    out->append(text.data() + run, i - run);
    run = i + 1;
    append_escape(out, c);
  }
  out->append(text.data() + run, text.size() - run);
}

// Whether none of the eight bytes of word needs escaping or checking.
bool plain_word(uint64_t word) {
  const uint64_t controls = (word - ONES * 0x20) & ~word & HIGHS;
  return (controls | (word & HIGHS) | bytes_equal(word, '"') |
          bytes_equal(word, '\\')) == 0;
}

// Plain text, most of every message, is passed over a word at a time.
void append_json_string(std::string* out, std::string_view text) {
  std::string valid;
  *out += '"';
  size_t run = 0;  // where the bytes not yet appended begin
  for (size_t i = 0; i < text.size(); ++i) {
    while (i + 8 <= text.size() && plain_word(load_word(text.data() + i)))
      i += 8;
    if (i == text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!SPECIAL.byte[c]) continue;
    if (c >= 0x80) {
      out->append(text.data() + run, i - run);
      valid = valid_utf8(text.substr(i));
      append_escaped_utf8(out, valid);
      *out += '"';
      return;
    }
    out->append(text.data() + run, i - run);
    run = i + 1;
    append_escape(out, c);
  }
  out->append(text.data() + run, text.size() - run);
  *out += '"';
}

void write_position(JsonWriter* out, Position position) {
  out->StartObject();
  out->Key("line");
  out->Int64(position.line);
  out->Key("character");
  out->Int64(position.character);
  out->EndObject();
}

void write_range(JsonWriter* out, Position start, Position end) {
  out->StartObject();
  out->Key("start");
  write_position(out, start);
  out->Key("end");
  write_position(out, end);
  out->EndObject();
}

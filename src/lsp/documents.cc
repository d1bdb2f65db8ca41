#include "lsp/server.h"

#include <algorithm>
#include <cstring>

#include "common/pages.h"
#include "common/text.h"
#include "common/words.h"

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

}  // namespace

// A lone CR ends a line for LSP only, so without one, which is nearly
// always, the two tables of line starts are the same. The line feeds are
// found a block at a time, each a bit of a mask taken lowest first, and
// stored through a pointer into room made for the block's feeds at most.
void document_index(Document* document) {
  const std::string& text = document->text;
  std::vector<uint32_t> starts;
  reserve_populated(&starts, text.size() / 8 + 64);
  starts.resize(starts.capacity());
  size_t count = 1;  // starts[0] is the first line's, 0
  size_t i = 0;
  for (; i + MASK_BLOCK <= text.size(); i += MASK_BLOCK) {
    if (count + MASK_BLOCK > starts.size()) starts.resize(starts.size() * 2);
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

namespace {

// The position of offset on LSP's line of that index, which holds it.
Position position_on(const Document& document, size_t line, size_t offset,
                     Encoding encoding) {
  const size_t start = lsp_starts(document)[line];
  // Most lines are ASCII, where a character is a byte in either counting.
  const std::string_view text(document.text);
  const size_t ascii = ascii_end(text.data(), start, offset);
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
  const size_t ascii = ascii_end(text.data(), from, to);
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

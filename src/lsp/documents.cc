#include "lsp/lsp_internal.h"

#include <algorithm>

#include "common/text.h"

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

// The index of the line that holds offset, in a table of line starts.
size_t line_of(const std::vector<size_t>& starts, size_t offset) {
  const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
  return static_cast<size_t>(after - starts.begin()) - 1;
}

// Where a line's text ends, before its line end: an LF, a CR LF or a lone
// CR; the last line ends with the text.
size_t line_end(const Document& document, size_t line) {
  const std::string& text = document.text;
  if (line + 1 >= document.lsp_lines.size()) return text.size();
  size_t end = document.lsp_lines[line + 1] - 1;
  if (text[end] == '\n' && end > document.lsp_lines[line] &&
      text[end - 1] == '\r')
    end -= 1;
  return end;
}

}  // namespace

void document_index(Document* document) {
  const std::string& text = document->text;
  document->lsp_lines.assign(1, 0);
  document->asm_lines.assign(1, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      document->lsp_lines.push_back(i + 1);
      document->asm_lines.push_back(i + 1);
    } else if (text[i] == '\r' &&
               (i + 1 == text.size() || text[i + 1] != '\n')) {
      document->lsp_lines.push_back(i + 1);
    }
  }
}

Position document_position(const Document& document, size_t offset,
                           Encoding encoding) {
  offset = std::min(offset, document.text.size());
  const size_t line = line_of(document.lsp_lines, offset);
  const std::string_view text(document.text);
  int64_t character = 0;
  for (size_t i = document.lsp_lines[line]; i < offset;) {
    int64_t units;
    i += character_bytes(text.substr(i), encoding, &units);
    character += units;
  }
  return Position{static_cast<int64_t>(line), character};
}

size_t document_offset(const Document& document, Position position,
                       Encoding encoding) {
  if (position.line < 0) return 0;
  if (static_cast<size_t>(position.line) >= document.lsp_lines.size())
    return document.text.size();
  const size_t line = static_cast<size_t>(position.line);
  const size_t end = line_end(document, line);
  const std::string_view text(document.text);
  size_t offset = document.lsp_lines[line];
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

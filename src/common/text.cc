#include "common/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/numbers.h"
#include "common/words.h"

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold_byte(a[i]) != fold_byte(b[i])) return false;
  return true;
}

namespace {

// The escape of one byte, as messages show a byte that cannot be seen.
void append_escape(std::string* out, unsigned char byte) {
  if (byte == '\t')
    *out += "\\t";
  else if (byte == '\r')
    *out += "\\r";
  else
    append_format(out, "\\x%02X", byte);
}

// How many bytes of text follow the pattern of a valid UTF-8 sequence, and
// (in *length) how long the sequence its first byte begins would be: 0
// when the first byte begins none.
size_t utf8_prefix(std::string_view text, size_t* length) {
  *length = 0;
  if (text.empty()) return 0;
  const unsigned char first = static_cast<unsigned char>(text[0]);
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (first < 0x80) {
    *length = 1;
  } else if (first >= 0xC2 && first <= 0xDF) {
    *length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    *length = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    *length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  size_t i = 1;
  for (; i < *length && i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) break;
  }
  return i;
}

// A byte below the space but the tab, or DEL.
bool is_c0_control(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

}  // namespace

std::string escape_bytes(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      escaped += '\\';
      escaped += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      append_escape(&escaped, byte);
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// A C1 control is one as UTF-8 (U+0080 to U+009F), or alone outside any
// valid sequence.
size_t control_sequence(std::string_view text, size_t* step) {
  *step = 1;
  if (text.empty()) return 0;
  if (is_c0_control(text[0])) return 1;
  const unsigned char first = static_cast<unsigned char>(text[0]);
  const size_t sequence = utf8_sequence(text);
  if (sequence == 0) return first >= 0x80 && first <= 0x9F ? 1 : 0;
  *step = sequence;
  if (sequence != 2 || first != 0xC2) return 0;
  return static_cast<unsigned char>(text[1]) <= 0x9F ? 2 : 0;
}

namespace {

// The index of the first byte at or after i that is not printable ASCII
// nor a tab: nearly every byte of a message is, and is passed over a word
// at a time.
size_t skip_printable(std::string_view text, size_t i) {
  while (i < text.size()) {
    if (text.size() - i >= 8) {
      const uint64_t flags = first_not_printable(load_word(text.data() + i));
      if (flags == 0) {
        i += 8;
        continue;
      }
      i += first_flagged(flags);
    }
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 || byte >= 0x7F) && byte != '\t') return i;
    i += 1;
  }
  return i;
}

}  // namespace

bool has_controls(std::string_view text) {
  for (size_t i = skip_printable(text, 0); i < text.size();
       i = skip_printable(text, i)) {
    size_t step;
    if (control_sequence(text.substr(i), &step) > 0) return true;
    i += step;
  }
  return false;
}

void append_controls_escaped(std::string* out, std::string_view text) {
  size_t plain = 0;  // the start of the bytes not yet appended
  for (size_t i = skip_printable(text, 0); i < text.size();
       i = skip_printable(text, i)) {
    size_t step;
    const size_t control = control_sequence(text.substr(i), &step);
    if (control == 0) {
      i += step;
      continue;
    }
    out->append(text.substr(plain, i - plain));
    for (size_t k = 0; k < control; ++k)
      append_escape(out, static_cast<unsigned char>(text[i + k]));
    i += control;
    plain = i;
  }
  out->append(text.substr(plain));
}

std::string escape_controls(std::string_view text) {
  std::string escaped;
  append_controls_escaped(&escaped, text);
  return escaped;
}

std::string escape_controls_but_line_feeds(std::string_view text) {
  std::string escaped;
  for (size_t start = 0; start < text.size();) {
    const size_t feed = std::min(text.find('\n', start), text.size());
    append_controls_escaped(&escaped, text.substr(start, feed - start));
    if (feed < text.size()) escaped += '\n';
    start = feed + 1;
  }
  return escaped;
}

size_t utf8_sequence(std::string_view text) {
  size_t length;
  const size_t valid = utf8_prefix(text, &length);
  return length > 0 && valid == length ? length : 0;
}

// Each maximal subpart of an ill-formed sequence (the longest start of a
// valid one, or else one byte) becomes one U+FFFD, as Unicode advises.
std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    size_t length;
    const size_t valid = utf8_prefix(text, &length);
    if (length > 0 && valid == length) {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD
      text.remove_prefix(valid > 0 ? valid : 1);
    }
  }
  return out;
}

// Formatted twice at most: once into a small buffer, which holds most
// texts, and again into the string when the first did not fit.
void append_vformat(std::string* out, const char* fmt, va_list args) {
  char small[256];
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(small, sizeof small, fmt, args);
  if (length < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(length) < sizeof small) {
    out->append(small, static_cast<size_t>(length));
  } else {
    const size_t start = out->size();
    out->resize(start + static_cast<size_t>(length) + 1);
    std::vsnprintf(&(*out)[start], static_cast<size_t>(length) + 1, fmt, again);
    out->resize(start + static_cast<size_t>(length));
  }
  va_end(again);
}

void append_format(std::string* out, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  append_vformat(out, fmt, args);
  va_end(args);
}

void append_number(std::string* out, int64_t value) {
  char digits[NUMBER_ROOM];
  out->append(digits, static_cast<size_t>(put_number(digits, value) - digits));
}

std::string without_blanks(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t') kept += c;
  return kept;
}

namespace {

constexpr int MAX_EDITS = 2;
constexpr int FAR = 1 << 20;  // a cell outside the band

// The common prefix and suffix cannot change the distance.
void trim_common(std::string_view* a, std::string_view* b, size_t* work) {
  size_t prefix = 0;
  while (prefix < a->size() && prefix < b->size() &&
         (*a)[prefix] == (*b)[prefix])
    ++prefix;
  a->remove_prefix(prefix);
  b->remove_prefix(prefix);
  size_t suffix = 0;
  while (suffix < a->size() && suffix < b->size() &&
         (*a)[a->size() - 1 - suffix] == (*b)[b->size() - 1 - suffix])
    ++suffix;
  a->remove_suffix(suffix);
  b->remove_suffix(suffix);
  *work += prefix + suffix + 1;
}

}  // namespace

// Row i of the table holds only the cells j = i - limit .. i + limit: a
// path that leaves the band has made more edits than the limit. band[d] is
// the cell at j = i + d - limit.
int edit_distance_within(std::string_view a, std::string_view b, int limit,
                         size_t* work) {
  limit = std::min(std::max(limit, 0), MAX_EDITS);
  const int too_far = limit + 1;
  trim_common(&a, &b, work);
  const int n = static_cast<int>(std::min<size_t>(a.size(), FAR));
  const int m = static_cast<int>(std::min<size_t>(b.size(), FAR));
  if (std::abs(n - m) > limit) return too_far;
  const int width = 2 * limit + 1;
  int above[2 * MAX_EDITS + 1];
  int row[2 * MAX_EDITS + 1];
  for (int d = 0; d < width; ++d) {
    const int j = d - limit;
    above[d] = (j >= 0 && j <= m) ? j : FAR;
  }
  for (int i = 1; i <= n; ++i) {
    int least = FAR;
    for (int d = 0; d < width; ++d) {
      const int j = i + d - limit;
      if (j < 0 || j > m) {
        row[d] = FAR;
        continue;
      }
      if (j == 0) {
        row[d] = i;
      } else {
        const int up = d + 1 < width ? above[d + 1] + 1 : FAR;
        const int left = d > 0 ? row[d - 1] + 1 : FAR;
        const int diagonal = above[d] + (a[i - 1] != b[j - 1]);
        row[d] = std::min({up, left, diagonal});
      }
      least = std::min(least, row[d]);
    }
    *work += static_cast<size_t>(width);
    if (least > limit) return too_far;
    std::copy(row, row + width, above);
  }
  return std::min(above[m - n + limit], too_far);
}

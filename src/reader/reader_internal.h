#ifndef READER_READER_INTERNAL_H_
#define READER_READER_INTERNAL_H_

// Shared by the files of the reader and by nothing else.

#include <array>

#include "reader/reader.h"

// What the first byte of a line's text, after its indent, says of the
// line, for the readers that take the line's kind from it without
// cleaning the line: the scanner and the skimmer. The low two bits of an
// opening are the kind the parser finds for the line, except at a line end
// or a slash, where what follows decides.
enum LineOpening : unsigned char {
  OPENS_EMPTY_OR_COMMENT = LINE_NONE,  // a line end, or '/': see what follows
  OPENS_ADDRESS = LINE_A,
  OPENS_COMPUTE = LINE_C,
  OPENS_LABEL = LINE_LABEL,
  OPENS_BYTE_ZERO = 4 | LINE_NONE,  // ends the line's text before anything
  OPENS_CONTROL_BYTE = 4 | LINE_C,  // below '!': text, the parser's to read
};

inline LineKind line_kind_of(LineOpening opening) {
  return static_cast<LineKind>(opening & 3);
}

constexpr std::array<LineOpening, 256> make_line_openings() {
  std::array<LineOpening, 256> openings{};
  for (int c = 0; c < 256; ++c)
    openings[c] = c < '!' ? OPENS_CONTROL_BYTE : OPENS_COMPUTE;
  openings['@'] = OPENS_ADDRESS;
  openings['('] = OPENS_LABEL;
  openings['\n'] = openings['\r'] = openings['/'] = OPENS_EMPTY_OR_COMMENT;
  openings['\0'] = OPENS_BYTE_ZERO;
  return openings;
}

constexpr std::array<LineOpening, 256> LINE_OPENINGS = make_line_openings();

inline LineOpening line_opening(char first) {
  return LINE_OPENINGS[static_cast<unsigned char>(first)];
}

#endif  // READER_READER_INTERNAL_H_

#ifndef OUTPUT_OUTPUT_H_
#define OUTPUT_OUTPUT_H_

// The object file and the listing, written from a finished run.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/output_file.h"
#include "reader/reader.h"

// How the listing shows numbers.
enum ListingRadix {
  RADIX_DEFAULT = 0,  // decimal, but compute instructions in hex
  RADIX_DECIMAL = 1,  // everything decimal
  RADIX_HEX = 2,      // everything hex
};

// The name of an output: the source name with the extension of its last
// component replaced, or ext added when the last component has none.
std::string derive_path(std::string_view name, std::string_view ext);

// One line of 16 binary digits per word: its low 16 bits.
void object_write(OutputFile* out, const int* words, size_t count);

// One listing line per line of the source, with its address and the word
// it became, taken from the finished run.
void listing_write_lines(OutputFile* out, SourceText source,
                         ListingRadix radix);

// One listing line; NO_VALUE leaves the address or value column blank.
void listing_put_line(OutputFile* out, ListingRadix radix,
                      std::string_view text, int address, int value,
                      bool is_instruction);

// The data symbols, then the code symbols, each group sorted by name, each
// symbol with its value and the addresses that use it.
void listing_write_symbols(OutputFile* out, ListingRadix radix);

// The listing's last lines: a blank line and the size lines.
void listing_write_sizes(OutputFile* out, int code, int data);

// "Code size = ..." and "Data size = ..." with their line ends.
std::string size_lines(int code, int data);

#endif  // OUTPUT_OUTPUT_H_

#ifndef OUTPUT_OUTPUT_H_
#define OUTPUT_OUTPUT_H_

#include <cstddef>
#include <cstdio>
#include <string_view>

// How the listing shows numbers.
enum ListingRadix {
  RADIX_DEFAULT = 0,  // decimal, but compute instructions in hex
  RADIX_DECIMAL = 1,  // everything decimal
  RADIX_HEX = 2,      // everything hex
};

// Writes one line of 16 binary digits per word; the first failure to open or
// write the file ends the process.
void write_object_file(const char* path, const int* words, size_t count);

// Sends the listing lines and the symbol listing to stream, through a
// buffer of its own: listing_end() passes on what it still holds.
void listing_begin(FILE* stream, ListingRadix radix);
void listing_end();

// One listing line; NO_VALUE leaves the address or value column blank.
void list_line(std::string_view text, int address, int value,
               bool is_instruction);

// Sorts the symbol table by name and writes the data symbols, then the code
// symbols, each with its value and the addresses that use it.
void write_symbol_listing();

#endif  // OUTPUT_OUTPUT_H_

#ifndef OUTPUT_OUTPUT_H_
#define OUTPUT_OUTPUT_H_

#include <cstddef>
#include <cstdio>
#include <string>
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

// The listing has one owner: it opens the stream, sends it every line
// through a buffer of its own, and closes it with its checks.
// Opens the listing file at path, created or emptied now, before the source
// is read; standard output when path is nullptr. A failure ends the process.
void listing_open(const char* path, ListingRadix radix);

// Ends the listing with the size lines.
void listing_write_sizes(int code, int data);

// Passes on what the listing still holds and closes its file; a failed
// write to it ends the process with its message. Standard output stays
// open: finish_standard_output checks it.
void listing_close();

// Flushes standard output at the end of a run; a failed write to it, the
// listing's included, ends the process with its message.
void finish_standard_output();

// "Code size = ..." and "Data size = ..." with their line ends.
std::string size_lines(int code, int data);

// One listing line; NO_VALUE leaves the address or value column blank.
void list_line(std::string_view text, int address, int value,
               bool is_instruction);

// Sorts the symbol table by name and writes the data symbols, then the code
// symbols, each with its value and the addresses that use it.
void write_symbol_listing();

#endif  // OUTPUT_OUTPUT_H_

#ifndef OUTPUT_NUMBERS_H_
#define OUTPUT_NUMBERS_H_

// Shared by the files of the output writers and by nothing else: the
// listing's columns, written straight into an output's buffer as printf
// would write them.

#include <cstddef>

// Longest formatted column: a separator and ten digits of an int.
constexpr size_t COLUMN_ROOM = 16;

// Each writes at out and returns the end of what it wrote.
// Right-aligned in width columns, as "%*d" writes a value of 0 or more.
char* put_decimal(char* out, int value, int width);
// Upper-case hex with at least min_digits digits, as "%0*X" writes.
char* put_hex(char* out, int value, int min_digits);
char* put_spaces(char* out, int count);

#endif  // OUTPUT_NUMBERS_H_

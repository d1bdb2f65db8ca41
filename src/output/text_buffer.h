#ifndef OUTPUT_TEXT_BUFFER_H_
#define OUTPUT_TEXT_BUFFER_H_

// Shared by the files of the output writers and by nothing else: the
// buffer that the listing is put together in, and the number formatting
// that fills it.

#include <cstddef>
#include <cstdio>

// Longest formatted column: a separator and ten digits of an int.
constexpr size_t COLUMN_ROOM = 16;

// Sends what follows to stream, after passing on what the buffer holds.
void text_buffer_begin(FILE* stream);

// Passes on what the buffer holds. The first failed write is kept, and
// nothing more reaches the stream after it.
void text_buffer_flush();

// Whether a write has failed, and the system's error number for it.
bool text_buffer_failed();
int text_buffer_error();

// Room for size bytes at the returned place; text_buffer_commit then takes
// the bytes up to end.
char* text_buffer_reserve(size_t size);
void text_buffer_commit(const char* end);

void text_buffer_put(const char* start, const char* end);
void text_buffer_put_char(char c);
void text_buffer_put_string(const char* text);

// Each writes at out and returns the end of what it wrote.
// Right-aligned in width columns, as "%*d" writes a value of 0 or more.
char* put_decimal(char* out, int value, int width);
// Upper-case hex with at least min_digits digits, as "%0*X" writes.
char* put_hex(char* out, int value, int min_digits);
char* put_spaces(char* out, int count);

#endif  // OUTPUT_TEXT_BUFFER_H_

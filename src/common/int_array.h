#ifndef COMMON_INT_ARRAY_H_
#define COMMON_INT_ARRAY_H_

#include <cstddef>

// A growable array of int. The code buffer and every reference list are
// one; running out of memory ends the process.
struct IntArray;

IntArray* int_array_new();
void int_array_free(IntArray* array);

// Appends in amortised constant time.
void int_array_push(IntArray* array, int value);

size_t int_array_size(const IntArray* array);

// The elements, contiguous; invalidated by the next push or resize.
int* int_array_data(IntArray* array);
const int* int_array_data(const IntArray* array);

// Walks front to back; nullptr when empty or past the last element.
const int* int_array_first(const IntArray* array);
const int* int_array_next(const IntArray* array, const int* position);

#endif  // COMMON_INT_ARRAY_H_

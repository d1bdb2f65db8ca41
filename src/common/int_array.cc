#include "common/int_array.h"

#include "common/fatal.h"

#define utarray_oom() out_of_memory()
#include <utarray.h>

struct IntArray : UT_array {};

IntArray* int_array_new() {
  IntArray* array = new IntArray;
  utarray_init(array, &ut_int_icd);
  return array;
}

void int_array_free(IntArray* array) {
  if (array == nullptr) return;
  utarray_done(array);
  delete array;
}

// utarray_push_back copies through memcpy with the element size read at
// run time; an int is stored directly once the room is reserved.
void int_array_push(IntArray* array, int value) {
  utarray_reserve(array, 1);
  reinterpret_cast<int*>(array->d)[array->i++] = value;
}

size_t int_array_size(const IntArray* array) {
  return utarray_len(array);
}

int* int_array_data(IntArray* array) {
  return reinterpret_cast<int*>(array->d);
}

const int* int_array_data(const IntArray* array) {
  return reinterpret_cast<const int*>(array->d);
}

const int* int_array_first(const IntArray* array) {
  return static_cast<const int*>(utarray_front(array));
}

const int* int_array_next(const IntArray* array, const int* position) {
  return static_cast<const int*>(utarray_next(array, position));
}

#include "translate/translate.h"

#include "common/int_array.h"
#include "translate/translate_internal.h"

namespace {

IntArray* code_buffer = nullptr;

}  // namespace

void code_buffer_reset() {
  int_array_free(code_buffer);
  code_buffer = int_array_new();
}

void code_append(int word) {
  int_array_push(code_buffer, word);
}

void code_set(size_t address, int word) {
  int_array_data(code_buffer)[address] = word;
}

const int* code_words() {
  return int_array_data(code_buffer);
}

size_t code_size() {
  return int_array_size(code_buffer);
}

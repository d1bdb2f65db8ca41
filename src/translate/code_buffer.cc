/*
 * Holds the assembled words in one growing array, indexed by ROM address, where code_set
 * overwrites a word in place once its value is known.
 */
#include <cstdlib>
#include <cstring>

#include "common/fatal.h"
#include "translate/translate.h"
#include "translate/translate_internal.h"

CodeBuffer code_buffer{};

void code_buffer_reset() {
  std::free(code_buffer.words);
  code_buffer = CodeBuffer{};
}

// Twice the room, so that appending stays constant time on average.
void code_buffer_grow() {
  const size_t room = code_buffer.room == 0 ? 1024 : 2 * code_buffer.room;
  void* words = std::realloc(code_buffer.words, room * sizeof(int));
  if (words == nullptr) out_of_memory();
  // The block may have moved, so a pointer got earlier from code_words() is stale.
  code_buffer.words = static_cast<int*>(words);
  code_buffer.room = room;
}

void code_set(size_t address, int word) {
  code_buffer.words[address] = word;
}

const int* code_words() {
  return code_buffer.words;
}

size_t code_size() {
  return code_buffer.size;
}

#ifndef COMMON_JSON_ALLOCATOR_H_
#define COMMON_JSON_ALLOCATOR_H_

// The allocator of every RapidJSON buffer and stack: running out of memory
// ends the process as everywhere else, where RapidJSON's own allocator
// would hand it a null pointer to write through.

#include <cstddef>
#include <cstdlib>

#include "common/fatal.h"

struct JsonAllocator {
  static const bool kNeedFree = true;
  void* Malloc(size_t size) {
    if (size == 0) return nullptr;
    return checked(std::malloc(size));
  }
  void* Realloc(void* block, size_t, size_t size) {
    if (size == 0) {
      std::free(block);
      return nullptr;
    }
    return checked(std::realloc(block, size));
  }
  static void Free(void* block) { std::free(block); }
  static void* checked(void* block) {
    if (block == nullptr) out_of_memory();
    return block;
  }
};

#endif  // COMMON_JSON_ALLOCATOR_H_

#ifndef COMMON_JSON_ALLOCATOR_H_
#define COMMON_JSON_ALLOCATOR_H_

// The allocator of every RapidJSON buffer and stack: running out of memory
// ends the process as everywhere else, where RapidJSON's own allocator
// would hand it a null pointer to write through.

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/fatal.h"
#include "common/text.h"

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

// A document written into memory.
using JsonBuffer =
    rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonAllocator>;
using JsonWriter = rapidjson::Writer<JsonBuffer, rapidjson::UTF8<>,
                                     rapidjson::UTF8<>, JsonAllocator>;

// Names and lines are bytes; JSON text is UTF-8.
inline void json_put_text(JsonWriter* out, std::string_view text) {
  const std::string valid = valid_utf8(text);
  out->String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

#endif  // COMMON_JSON_ALLOCATOR_H_

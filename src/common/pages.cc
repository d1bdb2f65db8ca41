#include "common/pages.h"

#include <cstdint>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace {

// Below a megabyte a fault per page costs too little to be worth a call.
constexpr size_t POPULATED_ROOM = size_t{1} << 20;

}  // namespace

// Linux has MADV_POPULATE_WRITE since 5.14; an older kernel refuses it,
// and the pages are made as they are touched, as without it.
void populate_pages(void* start, size_t size) {
#ifdef MADV_POPULATE_WRITE
  constexpr uintptr_t PAGE = 4096;
  if (size < POPULATED_ROOM) return;
  const uintptr_t from = reinterpret_cast<uintptr_t>(start);
  const uintptr_t first = (from + PAGE - 1) & ~(PAGE - 1);
  const uintptr_t last = (from + size) & ~(PAGE - 1);
  if (last > first)
    (void)madvise(reinterpret_cast<void*>(first), last - first,
                  MADV_POPULATE_WRITE);
#else
  (void)start;
  (void)size;
#endif
}

void reserve_populated(std::string* text, size_t size) {
  const size_t held = text->capacity();
  text->reserve(size);
  if (text->capacity() > held)
    populate_pages(&(*text)[0] + text->size(), text->capacity() - text->size());
}

void reserve_populated(std::vector<uint32_t>* items, size_t count) {
  const size_t held = items->capacity();
  items->reserve(count);
  if (items->capacity() > held)
    populate_pages(items->data() + items->size(),
                   (items->capacity() - items->size()) * sizeof(uint32_t));
}

void BufferRelease::operator()(char* buffer) const {
#ifdef MAP_POPULATE
  if (mapped_bytes != 0) {
    munmap(buffer, mapped_bytes);
    return;
  }
#endif
  delete[] buffer;
}

PopulatedBuffer populated_buffer(size_t size) {
#ifdef MAP_POPULATE
  if (size >= POPULATED_ROOM) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages != MAP_FAILED)
      return PopulatedBuffer(static_cast<char*>(pages), BufferRelease{size});
  }
#endif
  return PopulatedBuffer(new char[size]);
}

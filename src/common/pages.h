#ifndef COMMON_PAGES_H_
#define COMMON_PAGES_H_

// Room of megabytes that is about to be written whole (a source read, a
// document's text, a message read, a notification written): its pages made
// in one call to the system rather than one fault each as they are first
// touched.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where the system cannot, or the room is small, nothing is done.
void populate_pages(void* start, size_t size);

// Room for size bytes in all, the room added made at once.
void reserve_populated(std::string* text, size_t size);
void reserve_populated(std::vector<uint32_t>* items, size_t count);

// Gives a buffer of populated_buffer back the way it was made: its pages
// unmapped, or the array deleted.
struct BufferRelease {
  size_t mapped_bytes = 0;  // or 0 for an array
  void operator()(char* buffer) const;
};
using PopulatedBuffer = std::unique_ptr<char[], BufferRelease>;

// A buffer of size bytes, not cleared. A large one is mapped with all its
// pages made at once, which costs less than making each as it is first
// written; a small one, or one where the system cannot, is an array.
PopulatedBuffer populated_buffer(size_t size);

#endif  // COMMON_PAGES_H_

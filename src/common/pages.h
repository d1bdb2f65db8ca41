#ifndef COMMON_PAGES_H_
#define COMMON_PAGES_H_

// Room of megabytes that is about to be written whole (a document's text,
// a message read, a notification written): its pages made in one call to
// the system rather than one fault each as they are first touched.

#include <cstddef>
#include <string>
#include <vector>

// Where the system cannot, or the room is small, nothing is done.
void populate_pages(void* start, size_t size);

// Room for size bytes in all, the room added made at once.
void reserve_populated(std::string* text, size_t size);

template <typename T>
void reserve_populated(std::vector<T>* items, size_t count) {
  const size_t held = items->capacity();
  items->reserve(count);
  if (items->capacity() > held)
    populate_pages(items->data() + items->size(),
                   (items->capacity() - items->size()) * sizeof(T));
}

#endif  // COMMON_PAGES_H_

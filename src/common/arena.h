#ifndef COMMON_ARENA_H_
#define COMMON_ARENA_H_

// Memory handed out in pieces from large blocks, all given back at once:
// a run's many small records (symbols, their names, their lists of uses)
// cost a few additions each instead of a call to the allocator, and go
// when the run does. Running out of memory ends the process.

#include <cstddef>

struct ArenaBlock;

struct Arena {
  ArenaBlock* blocks = nullptr;
  char* next = nullptr;
  char* end = nullptr;
};

// size bytes aligned for any record of the run; never nullptr.
void* arena_allocate(Arena* arena, size_t size);

// Gives back every block, leaving the arena empty and usable again.
void arena_release(Arena* arena);

#endif  // COMMON_ARENA_H_

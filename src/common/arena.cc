/*
 * Carves aligned pieces off the newest block by advancing a pointer, and links the blocks through
 * their headers so that release can free them all. A request that does not fit starts a new block,
 * and the old one's remaining space goes unused.
 */
#include "common/arena.h"

#include <cstdlib>
#include <new>

#include "common/fatal.h"

struct ArenaBlock {
  ArenaBlock* previous;
};

namespace {

constexpr size_t ALIGNMENT = alignof(std::max_align_t);
constexpr size_t BLOCK_BYTES = size_t{1} << 16;
constexpr size_t HEADER_BYTES =
    (sizeof(ArenaBlock) + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;

size_t aligned(size_t size) {
  return (size + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
}

// A record larger than a block gets a block of its own size.
void add_block(Arena* arena, size_t size) {
  const size_t bytes = HEADER_BYTES + (size > BLOCK_BYTES ? size : BLOCK_BYTES);
  void* memory = std::malloc(bytes);
  if (memory == nullptr) out_of_memory();
  ArenaBlock* block = static_cast<ArenaBlock*>(memory);
  block->previous = arena->blocks;
  arena->blocks = block;
  arena->next = static_cast<char*>(memory) + HEADER_BYTES;
  arena->end = static_cast<char*>(memory) + bytes;
}

}  // namespace

void* arena_allocate(Arena* arena, size_t size) {
  // A zero size is raised to one, so that each call gets an address of its own.
  size = aligned(size == 0 ? 1 : size);
  if (static_cast<size_t>(arena->end - arena->next) < size)
    add_block(arena, size);
  void* piece = arena->next;
  arena->next += size;
  return piece;
}

void arena_release(Arena* arena) {
  while (arena->blocks != nullptr) {
    // Read before the free, because the link lives inside the block.
    ArenaBlock* previous = arena->blocks->previous;
    std::free(arena->blocks);
    arena->blocks = previous;
  }
  arena->next = arena->end = nullptr;
}

#include <cstring>

#include "translate/translate_internal.h"

namespace {

// Most @ lines name a predefined symbol or a short name used over and
// over: a name of up to 16 bytes is its own key, packed into two words. A
// name holds no byte 0, so the zeros that pad a key cannot be mistaken
// for one, and no key starts with 0, which marks a free slot.
struct alignas(32) Slot {
  uint64_t low;
  uint64_t high;
  Symbol* symbol;
};

constexpr int SLOT_BITS = 11;
constexpr size_t SLOTS = size_t{1} << SLOT_BITS;
// A name is found within a few steps of its place, or it goes to the
// table: a program of more names than the cache holds still assembles.
constexpr size_t PROBES = 8;

Slot slots[SLOTS];

size_t place_of(uint64_t low, uint64_t high) {
  const uint64_t mixed =
      (low ^ ((high << 29) | (high >> 35))) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(mixed >> (64 - SLOT_BITS));
}

}  // namespace

Symbol* name_cache_find(const uint64_t packed[2]) {
  const size_t place = place_of(packed[0], packed[1]);
  for (size_t probe = 0; probe < PROBES; ++probe) {
    const Slot& slot = slots[(place + probe) & (SLOTS - 1)];
    if (slot.low == packed[0] && slot.high == packed[1]) return slot.symbol;
    if (slot.low == 0) return nullptr;
  }
  return nullptr;
}

void name_cache_put(std::string_view name, Symbol* symbol) {
  if (name.empty() || name.size() > NAME_CACHE_BYTES) return;
  const size_t low_bytes = name.size() < 8 ? name.size() : 8;
  const uint64_t low = pack_bytes(name.data(), low_bytes);
  const uint64_t high =
      pack_bytes(name.data() + low_bytes, name.size() - low_bytes);
  const size_t place = place_of(low, high);
  for (size_t probe = 0; probe < PROBES; ++probe) {
    Slot& slot = slots[(place + probe) & (SLOTS - 1)];
    if (slot.low == 0 || (slot.low == low && slot.high == high)) {
      slot = Slot{low, high, symbol};
      return;
    }
  }
}

void name_cache_reset() {
  std::memset(slots, 0, sizeof slots);
}

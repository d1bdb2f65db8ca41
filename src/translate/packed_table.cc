#include <cstring>

#include "translate/translate_internal.h"

// Keys are spread by their two words mixed into one: a rotation keeps the
// high word's bytes from cancelling the low word's, and the multiplier's
// top bits, which hold every bit of the key, give the place.
size_t packed_table_place(const PackedTable& table, const PackedKey& key) {
  const uint64_t mixed =
      (key.low ^ ((key.high << 29) | (key.high >> 35))) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(mixed >> (64 - table.slot_bits));
}

PackedSlot* packed_table_slot(const PackedTable& table, const PackedKey& key) {
  const size_t place = packed_table_place(table, key);
  const size_t mask = (size_t{1} << table.slot_bits) - 1;
  for (size_t probe = 0; probe < PACKED_PROBES; ++probe) {
    PackedSlot* const slot = &table.slots[(place + probe) & mask];
    if (slot->key.low == key.low && slot->key.high == key.high) return slot;
    if (packed_slot_free(slot)) return slot;
  }
  return nullptr;
}

PackedKey packed_key(std::string_view text) {
  const size_t low = text.size() < 8 ? text.size() : 8;
  return PackedKey{pack_bytes(text.data(), low),
                   pack_bytes(text.data() + low, text.size() - low)};
}

void packed_table_clear(const PackedTable& table) {
  std::memset(table.slots, 0, sizeof(PackedSlot) << table.slot_bits);
}

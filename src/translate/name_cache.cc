#include "translate/translate_internal.h"

namespace {

// Most @ lines name a predefined symbol or a short name used over and
// over: a name of up to NAME_CACHE_BYTES is its own key.
PackedSlot slots[size_t{1} << 11];
constexpr PackedTable NAMES{slots, 11};

}  // namespace

Symbol* name_cache_find(const uint64_t packed[2]) {
  const PackedSlot* slot = packed_table_slot(NAMES, {packed[0], packed[1]});
  if (slot == nullptr || packed_slot_free(slot)) return nullptr;
  return slot->value.symbol;
}

void name_cache_put(std::string_view name, Symbol* symbol) {
  if (name.empty() || name.size() > NAME_CACHE_BYTES) return;
  const PackedKey key = packed_key(name);
  PackedSlot* slot = packed_table_slot(NAMES, key);
  if (slot == nullptr) return;
  slot->key = key;
  slot->value.symbol = symbol;
}

void name_cache_reset() {
  packed_table_clear(NAMES);
}

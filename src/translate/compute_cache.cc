#include "translate/translate.h"

#include "machine/machine.h"
#include "translate/translate_internal.h"

namespace {

// Programs repeat a few dozen compute lines over and over, so a line's word
// is looked up by its whole cleaned text. A valid text is at most eleven
// bytes ("AMD=M+1;JMP"), so every one is its own key.
PackedSlot slots[size_t{1} << 10];
constexpr PackedTable TEXTS{slots, 10};

// The fields are looked up in order; the first unknown one decides.
int encode(const Parser* parser) {
  const int d = dest_bits(parser_dest(parser));
  if (d < 0) return -1;
  const int c = comp_bits(parser_comp(parser));
  if (c < 0) return -1;
  const int j = jump_bits(parser_jump(parser));
  if (j < 0) return -1;
  return compute_word(d, c, j);
}

}  // namespace

int compute_cached_word(const uint64_t packed[2]) {
  const PackedSlot* slot = packed_table_slot(TEXTS, {packed[0], packed[1]});
  if (slot == nullptr || packed_slot_free(slot)) return -1;
  return slot->value.word;
}

int compute_line_word(const Parser* parser) {
  const std::string_view text = parser_clean_text(parser);
  if (text.empty() || text.size() > PACKED_KEY_BYTES) return encode(parser);
  const PackedKey key = packed_key(text);
  PackedSlot* slot = packed_table_slot(TEXTS, key);
  if (slot != nullptr && !packed_slot_free(slot)) return slot->value.word;
  const int word = encode(parser);
  if (slot != nullptr && word >= 0) {
    slot->key = key;
    slot->value.word = word;
  }
  return word;
}

void compute_cache_reset() {
  packed_table_clear(TEXTS);
}

#include "translate/translate.h"

#include <cstdint>
#include <cstring>

#include "machine/machine.h"
#include "translate/translate_internal.h"

namespace {

// Programs repeat a few dozen compute lines over and over, so a line's word
// is looked up by its whole cleaned text. A valid text is at most eleven
// bytes ("AMD=M+1;JMP"), so every one fits a key of two 64-bit words; a
// text holds no byte 0, so the zeros that pad a key cannot be mistaken for
// text, and no key of a text is all zeros, which marks a free slot.
struct Key {
  uint64_t low;
  uint64_t high;
};

struct alignas(32) Slot {
  Key key;
  int word;
};

constexpr size_t KEY_BYTES = sizeof(Key);
constexpr int SLOT_BITS = 10;
constexpr size_t SLOTS = size_t{1} << SLOT_BITS;
// A slot is found within a few steps of its place, or the text is encoded
// again: a program of more distinct texts than that still assembles.
constexpr size_t PROBES = 8;

Slot slots[SLOTS];

// Packed as the line scanner packs a token, so that a key it read is the
// key of the same text here.
Key key_of(std::string_view text) {
  const size_t low = text.size() < 8 ? text.size() : 8;
  return Key{pack_bytes(text.data(), low),
             pack_bytes(text.data() + low, text.size() - low)};
}

size_t place_of(const Key& key) {
  const uint64_t mixed =
      (key.low ^ ((key.high << 29) | (key.high >> 35))) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(mixed >> (64 - SLOT_BITS));
}

bool same(const Key& a, const Key& b) {
  return a.low == b.low && a.high == b.high;
}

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
  const Key key{packed[0], packed[1]};
  const size_t place = place_of(key);
  for (size_t probe = 0; probe < PROBES; ++probe) {
    const Slot& slot = slots[(place + probe) & (SLOTS - 1)];
    if (same(slot.key, key)) return slot.word;
    if (slot.key.low == 0) return -1;
  }
  return -1;
}

int compute_line_word(const Parser* parser) {
  const std::string_view text = parser_clean_text(parser);
  if (text.size() > KEY_BYTES) return encode(parser);
  const Key key = key_of(text);
  size_t place = place_of(key);
  for (size_t probe = 0; probe < PROBES; ++probe) {
    Slot& slot = slots[(place + probe) & (SLOTS - 1)];
    if (same(slot.key, key)) return slot.word;
    if (slot.key.low != 0) continue;
    const int word = encode(parser);
    if (word >= 0) slot = Slot{key, word};
    return word;
  }
  return encode(parser);
}

void compute_cache_reset() {
  std::memset(slots, 0, sizeof slots);
}

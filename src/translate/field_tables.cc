#include "translate/translate.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "common/fatal.h"
#include "common/text.h"
#include "translate/translate_internal.h"

#include "common/hash.h"

#define uthash_fatal(msg) out_of_memory()
#include <uthash.h>

namespace {

struct FieldEntry {
  const char* mnemonic;
  int bits;
};

// Destination bits are A D M = 4 2 1, in any order of the letters.
constexpr FieldEntry DEST_TABLE[] = {
    {"", 0},    {"M", 1},   {"D", 2},   {"A", 4},   {"MD", 3},  {"DM", 3},
    {"AM", 5},  {"MA", 5},  {"AD", 6},  {"DA", 6},  {"ADM", 7}, {"AMD", 7},
    {"DAM", 7}, {"DMA", 7}, {"MAD", 7}, {"MDA", 7},
};

// The a bit and c1..c6; symmetric operations accept both operand orders.
// There is no row for the empty text: a compute line needs a computation.
constexpr FieldEntry COMP_TABLE[] = {
    {"0", 0x2A},   {"1", 0x3F},   {"-1", 0x3A},  {"D", 0x0C},   {"!D", 0x0D},
    {"-D", 0x0F},  {"D+1", 0x1F}, {"1+D", 0x1F}, {"D-1", 0x0E}, {"A", 0x30},
    {"!A", 0x31},  {"-A", 0x33},  {"A+1", 0x37}, {"1+A", 0x37}, {"A-1", 0x32},
    {"D+A", 0x02}, {"A+D", 0x02}, {"D-A", 0x13}, {"A-D", 0x07}, {"D&A", 0x00},
    {"A&D", 0x00}, {"D|A", 0x15}, {"A|D", 0x15}, {"M", 0x70},   {"!M", 0x71},
    {"-M", 0x73},  {"M+1", 0x77}, {"1+M", 0x77}, {"M-1", 0x72}, {"D+M", 0x42},
    {"M+D", 0x42}, {"D-M", 0x53}, {"M-D", 0x47}, {"D&M", 0x40}, {"M&D", 0x40},
    {"D|M", 0x55}, {"M|D", 0x55},
};

constexpr FieldEntry JUMP_TABLE[] = {
    {"", 0},    {"JGT", 1}, {"JEQ", 2}, {"JGE", 3},
    {"JLT", 4}, {"JNE", 5}, {"JLE", 6}, {"JMP", 7},
};

static_assert(std::size(DEST_TABLE) == 16, "every dest spelling");
static_assert(std::size(COMP_TABLE) == 37, "every comp spelling");
static_assert(std::size(JUMP_TABLE) == 8, "every jump condition");

constexpr size_t LARGEST_TABLE = std::size(COMP_TABLE);

// The index node of one row; the rows themselves stay constexpr.
struct IndexEntry {
  const FieldEntry* row;
  UT_hash_handle hh;
};

struct FieldTable {
  const FieldEntry* rows;
  size_t row_count;
  IndexEntry nodes[LARGEST_TABLE];
  IndexEntry* index;  // nullptr until the first lookup
};

FieldTable dest_table = {DEST_TABLE, std::size(DEST_TABLE), {}, nullptr};
FieldTable comp_table = {COMP_TABLE, std::size(COMP_TABLE), {}, nullptr};
FieldTable jump_table = {JUMP_TABLE, std::size(JUMP_TABLE), {}, nullptr};

void build_index(FieldTable* table) {
  for (size_t i = 0; i < table->row_count; ++i) {
    IndexEntry* node = &table->nodes[i];
    node->row = &table->rows[i];
    HASH_ADD_KEYPTR(hh, table->index, node->row->mnemonic,
                    std::strlen(node->row->mnemonic), node);
  }
}

// The row's unshifted bits, or -1.
int lookup(FieldTable* table, std::string_view text) {
  if (table->index == nullptr) build_index(table);
  IndexEntry* node = nullptr;
  // An empty view may have no storage; the hash must still get a pointer.
  const char* key = text.empty() ? "" : text.data();
  HASH_FIND(hh, table->index, key, text.size(), node);
  return node != nullptr ? node->row->bits : -1;
}

// Programs repeat a few dozen compute lines over and over; one lookup of
// the whole text saves hashing its three fields again. Only texts that
// encoded without error get here, so their number is bounded by the table
// sizes.
struct KnownWord {
  std::string text;
  int word;
  UT_hash_handle hh;
};

KnownWord* known_words = nullptr;

// In front of that index, the texts of up to eight bytes packed into one
// integer each, in a small table that one multiplication addresses: most
// compute lines are that short. A text holds no byte 0, so the zeros that
// pad a packed text cannot be mistaken for text, and no packed text is 0,
// which marks an empty slot.
struct PackedWord {
  uint64_t text;
  int word;
};

constexpr int PACKED_SLOT_BITS = 8;
PackedWord packed_words[1 << PACKED_SLOT_BITS];

// 0 when the text is empty or too long to pack.
uint64_t packed(std::string_view text) {
  if (text.size() > 8) return 0;
  uint64_t value = 0;
  for (size_t i = 0; i < text.size(); ++i)
    value |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  return value;
}

PackedWord* packed_slot(uint64_t text) {
  return &packed_words[(text * 0x9E3779B97F4A7C15ull) >>
                       (64 - PACKED_SLOT_BITS)];
}

int shifted(int bits, int shift) {
  return bits < 0 ? bits : bits << shift;
}

}  // namespace

int dest_bits(std::string_view text) {
  return shifted(lookup(&dest_table, text), 3);
}

int comp_bits(std::string_view text) {
  return shifted(lookup(&comp_table, text), 6);
}

int jump_bits(std::string_view text) {
  return lookup(&jump_table, text);
}

int known_compute_word(std::string_view text) {
  const uint64_t key = packed(text);
  PackedWord* slot = key != 0 ? packed_slot(key) : nullptr;
  if (slot != nullptr && slot->text == key) return slot->word;
  KnownWord* known = nullptr;
  const char* data = text.empty() ? "" : text.data();
  HASH_FIND(hh, known_words, data, text.size(), known);
  if (known == nullptr) return -1;
  if (slot != nullptr) *slot = {key, known->word};
  return known->word;
}

void remember_compute_word(std::string_view text, int word) {
  KnownWord* known = new KnownWord{std::string(text), word, {}};
  HASH_ADD_KEYPTR(hh, known_words, known->text.data(), known->text.size(),
                  known);
  const uint64_t key = packed(text);
  if (key != 0) *packed_slot(key) = {key, word};
}

void compute_words_reset() {
  for (PackedWord& slot : packed_words)
    slot = {};
  KnownWord* known;
  KnownWord* next;
  HASH_ITER(hh, known_words, known, next) {
    HASH_DEL(known_words, known);
    delete known;
  }
}

namespace {

const FieldTable* table_of(FieldKind kind) {
  switch (kind) {
  case FIELD_DEST:
    return &dest_table;
  case FIELD_COMP:
    return &comp_table;
  case FIELD_JUMP:
    return &jump_table;
  }
  return nullptr;
}

}  // namespace

// The spellings of the course's own listings: AMD, not the table's first
// row ADM.
constexpr const char* DEST_NAMES[8] = {"",  "M",  "D",  "MD",
                                       "A", "AM", "AD", "AMD"};
constexpr const char* JUMP_NAMES[8] = {"",    "JGT", "JEQ", "JGE",
                                       "JLT", "JNE", "JLE", "JMP"};

const char* field_mnemonic(FieldKind kind, int bits) {
  if (kind == FIELD_DEST)
    return bits >= 0 && bits < 8 ? DEST_NAMES[bits] : nullptr;
  if (kind == FIELD_JUMP)
    return bits >= 0 && bits < 8 ? JUMP_NAMES[bits] : nullptr;
  for (const FieldEntry& row : COMP_TABLE)
    if (row.bits == bits) return row.mnemonic;
  return nullptr;
}

// The empty mnemonic is never offered: "did you mean nothing" helps no one.
std::string_view closest_field(FieldKind kind, std::string_view text) {
  if (text.empty()) return {};
  const FieldTable* table = table_of(kind);
  for (size_t i = 0; i < table->row_count; ++i) {
    const std::string_view mnemonic = table->rows[i].mnemonic;
    if (!mnemonic.empty() && equal_ignoring_case(mnemonic, text))
      return mnemonic;
  }
  for (size_t i = 0; i < table->row_count; ++i) {
    const std::string_view mnemonic = table->rows[i].mnemonic;
    if (!mnemonic.empty() && edit_distance_within(mnemonic, text, 1) <= 1)
      return mnemonic;
  }
  return {};
}

#include "machine/machine.h"

#include <cstring>
#include <iterator>

#include "common/text.h"

namespace {

// Destination bits are A D M = 4 2 1, in any order of the letters.
constexpr FieldRow DEST_ROWS[] = {
    {"", 0},    {"M", 1},   {"D", 2},   {"A", 4},   {"MD", 3},  {"DM", 3},
    {"AM", 5},  {"MA", 5},  {"AD", 6},  {"DA", 6},  {"ADM", 7}, {"AMD", 7},
    {"DAM", 7}, {"DMA", 7}, {"MAD", 7}, {"MDA", 7},
};

// The a bit and c1..c6; symmetric operations accept both operand orders,
// the course's spelling first. There is no row for the empty text: a
// compute line needs a computation.
constexpr FieldRow COMP_ROWS[] = {
    {"0", 0x2A},   {"1", 0x3F},   {"-1", 0x3A},  {"D", 0x0C},   {"!D", 0x0D},
    {"-D", 0x0F},  {"D+1", 0x1F}, {"1+D", 0x1F}, {"D-1", 0x0E}, {"A", 0x30},
    {"!A", 0x31},  {"-A", 0x33},  {"A+1", 0x37}, {"1+A", 0x37}, {"A-1", 0x32},
    {"D+A", 0x02}, {"A+D", 0x02}, {"D-A", 0x13}, {"A-D", 0x07}, {"D&A", 0x00},
    {"A&D", 0x00}, {"D|A", 0x15}, {"A|D", 0x15}, {"M", 0x70},   {"!M", 0x71},
    {"-M", 0x73},  {"M+1", 0x77}, {"1+M", 0x77}, {"M-1", 0x72}, {"D+M", 0x42},
    {"M+D", 0x42}, {"D-M", 0x53}, {"M-D", 0x47}, {"D&M", 0x40}, {"M&D", 0x40},
    {"D|M", 0x55}, {"M|D", 0x55},
};

constexpr FieldRow JUMP_ROWS[] = {
    {"", 0},    {"JGT", 1}, {"JEQ", 2}, {"JGE", 3},
    {"JLT", 4}, {"JNE", 5}, {"JLE", 6}, {"JMP", 7},
};

static_assert(std::size(DEST_ROWS) == 16, "every dest spelling");
static_assert(std::size(COMP_ROWS) == 37, "every comp spelling");
static_assert(std::size(JUMP_ROWS) == 8, "every jump condition");

// The course writes every destination with its letters in the order A M D.
constexpr const char* USUAL_DEST[] = {"",  "M",  "D",  "MD",
                                      "A", "AM", "AD", "AMD"};
static_assert(std::size(USUAL_DEST) == DEST_FIELD + 1, "every dest value");

constexpr PredefinedSymbol PREDEFINED[] = {
    {"SP", 0, false},
    {"LCL", 1, false},
    {"ARG", 2, false},
    {"THIS", 3, false},
    {"THAT", 4, false},
    {"R0", 0, false},
    {"R1", 1, false},
    {"R2", 2, false},
    {"R3", 3, false},
    {"R4", 4, false},
    {"R5", 5, false},
    {"R6", 6, false},
    {"R7", 7, false},
    {"R8", 8, false},
    {"R9", 9, false},
    {"R10", 10, false},
    {"R11", 11, false},
    {"R12", 12, false},
    {"R13", 13, false},
    {"R14", 14, false},
    {"R15", 15, false},
    {"SCREEN", SCREEN_ADDRESS, true},
    {"KBD", KEYBOARD_ADDRESS, true},
};

// Rows are looked up only when the compute-word cache misses, which is
// once for each distinct text of a program: a scan of a few dozen short
// mnemonics does it.
int lookup(const FieldRow* rows, size_t count, std::string_view text) {
  if (text.size() > 3) return -1;
  for (size_t i = 0; i < count; ++i) {
    const char* m = rows[i].mnemonic;
    if (std::strlen(m) == text.size() &&
        std::memcmp(m, text.data(), text.size()) == 0)
      return rows[i].bits;
  }
  return -1;
}

int shifted(int bits, int shift) {
  return bits < 0 ? bits : bits << shift;
}

// Within one edit of a one-byte text lies nearly every short mnemonic.
std::string_view one_edit_away(const FieldRow* rows, size_t count,
                               std::string_view text) {
  if (text.size() < 2) return {};
  for (size_t i = 0; i < count; ++i) {
    const std::string_view m = rows[i].mnemonic;
    size_t work = 0;
    if (!m.empty() && edit_distance_within(m, text, 1, &work) <= 1) return m;
  }
  return {};
}

}  // namespace

const FieldRow* field_rows(FieldKind kind, size_t* count) {
  switch (kind) {
  case FIELD_DEST:
    *count = std::size(DEST_ROWS);
    return DEST_ROWS;
  case FIELD_COMP:
    *count = std::size(COMP_ROWS);
    return COMP_ROWS;
  case FIELD_JUMP:
    break;
  }
  *count = std::size(JUMP_ROWS);
  return JUMP_ROWS;
}

int dest_bits(std::string_view text) {
  return shifted(lookup(DEST_ROWS, std::size(DEST_ROWS), text), DEST_SHIFT);
}

int comp_bits(std::string_view text) {
  return shifted(lookup(COMP_ROWS, std::size(COMP_ROWS), text), COMP_SHIFT);
}

int jump_bits(std::string_view text) {
  return shifted(lookup(JUMP_ROWS, std::size(JUMP_ROWS), text), JUMP_SHIFT);
}

const char* field_mnemonic(FieldKind kind, int bits) {
  if (kind == FIELD_DEST)
    return bits >= 0 && bits <= DEST_FIELD ? USUAL_DEST[bits] : nullptr;
  size_t count;
  const FieldRow* rows = field_rows(kind, &count);
  for (size_t i = 0; i < count; ++i)
    if (rows[i].bits == bits) return rows[i].mnemonic;
  return nullptr;
}

const PredefinedSymbol* predefined_symbols(size_t* count) {
  *count = std::size(PREDEFINED);
  return PREDEFINED;
}

std::string word_bits(int word) {
  std::string bits(16, '0');
  for (int i = 0; i < 16; ++i)
    if (word & (1 << (15 - i))) bits[i] = '1';
  return bits;
}

std::string word_text(int word) {
  word &= WORD_MASK;
  if (word_is_address(word)) return "@" + std::to_string(word);
  const char* comp = field_mnemonic(FIELD_COMP, word_comp(word));
  if (!word_is_compute(word) || comp == nullptr) return word_bits(word);
  std::string text = field_mnemonic(FIELD_DEST, word_dest(word));
  if (!text.empty()) text += '=';
  text += comp;
  const std::string jump = field_mnemonic(FIELD_JUMP, word_jump(word));
  if (!jump.empty()) text += ";" + jump;
  return text;
}

// The empty mnemonic is never offered: "did you mean nothing" helps no one.
std::string_view closest_field(FieldKind kind, std::string_view text) {
  if (text.empty()) return {};
  size_t count;
  const FieldRow* rows = field_rows(kind, &count);
  for (size_t i = 0; i < count; ++i) {
    const std::string_view m = rows[i].mnemonic;
    if (!m.empty() && equal_ignoring_case(m, text)) return m;
  }
  return one_edit_away(rows, count, text);
}

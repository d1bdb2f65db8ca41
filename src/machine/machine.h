#ifndef MACHINE_MACHINE_H_
#define MACHINE_MACHINE_H_

// The Hack computer as the assembler sees it: the memory map, the layout
// of an instruction word, and the mnemonics of a compute instruction's
// fields, with the encoder and the decoder side by side.
//
// An @ word has bit 15 clear and holds a constant or an address. A compute
// word is 111a cccc ccdd djjj: the prefix, the a bit with c1 to c6, the
// dest and the jump.

#include <cstddef>
#include <string>
#include <string_view>

constexpr int ROM_WORDS = 32768;         // and as many words of data memory
constexpr int MAX_CONSTANT = 32767;      // the largest @ constant
constexpr int WORD_BIT_15 = 0x8000;      // set: not an @ instruction
constexpr int COMPUTE_PREFIX = 0xE000;   // bits 15 to 13 of a compute word
constexpr int WORD_MASK = 0xFFFF;        // a word is its low 16 bits
constexpr int FIRST_VARIABLE = 16;       // R0 to R15 come before
constexpr int SCREEN_ADDRESS = 16384;    // 8K words of screen memory
constexpr int KEYBOARD_ADDRESS = 24576;  // just past the screen

constexpr int COMP_SHIFT = 6;  // the a bit and c1 to c6: 7 bits
constexpr int DEST_SHIFT = 3;  // A D M = 4 2 1: 3 bits
constexpr int JUMP_SHIFT = 0;  // 3 bits
constexpr int COMP_FIELD = 0x7F;
constexpr int DEST_FIELD = 0x7;
constexpr int JUMP_FIELD = 0x7;

enum FieldKind { FIELD_DEST = 0, FIELD_COMP = 1, FIELD_JUMP = 2 };

// One spelling of a field and its bits, not yet shifted into place.
struct FieldRow {
  const char* mnemonic;
  int bits;
};

// Every spelling of a kind, in table order.
const FieldRow* field_rows(FieldKind kind, size_t* count);

// The field's bits shifted into place, or -1 for a mnemonic no row holds.
int dest_bits(std::string_view text);
int comp_bits(std::string_view text);
int jump_bits(std::string_view text);

// The word of a compute instruction from its fields' shifted bits.
inline int compute_word(int dest, int comp, int jump) {
  return COMPUTE_PREFIX | dest | comp | jump;
}

// The decoder: the fields of a word, unshifted.
inline bool word_is_compute(int word) {
  return (word & COMPUTE_PREFIX) == COMPUTE_PREFIX;
}
inline bool word_is_address(int word) {
  return (word & WORD_BIT_15) == 0;
}
inline int word_comp(int word) {
  return (word >> COMP_SHIFT) & COMP_FIELD;
}
inline int word_dest(int word) {
  return (word >> DEST_SHIFT) & DEST_FIELD;
}
inline int word_jump(int word) {
  return (word >> JUMP_SHIFT) & JUMP_FIELD;
}

// The usual spelling of a field's unshifted bits (AMD, not ADM; for comp,
// the first row); nullptr when no mnemonic has them.
const char* field_mnemonic(FieldKind kind, int bits);

// The word as Hack assembly ("@5", "D=M;JGT"), or its 16 digits when no
// instruction encodes it.
std::string word_text(int word);

// The word's low 16 bits as binary digits.
std::string word_bits(int word);

// A mnemonic of the kind that text may have meant: the same letters in
// another case, else the first one edit away. Empty when none is, and for
// a text of one byte, where one edit reaches almost anything.
std::string_view closest_field(FieldKind kind, std::string_view text);

// The platform's own symbols, in the order the symbol table takes them:
// of them only the screen and the keyboard are listed.
struct PredefinedSymbol {
  const char* name;
  int value;
  bool listed;
};
const PredefinedSymbol* predefined_symbols(size_t* count);

#endif  // MACHINE_MACHINE_H_

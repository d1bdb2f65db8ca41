#ifndef CPU_CPU_INTERNAL_H_
#define CPU_CPU_INTERNAL_H_

// Shared by the files of the machine and by nothing else: the ROM as the
// run loop reads it.

#include <cstdint>

#include "cpu/cpu.h"

// One ROM word decoded for the loop. A compute word of a common form
// (D=M, AM=M-1, D;JGT, ...) has a case of its own; any other has a case
// for the function of D, A and M that its a bit and control bits compute,
// and a second for its dest and jump. Each case is compiled with its bits
// known. An @ word followed by a compute word is fused with it into one
// case that runs both, while the compute word keeps its own record for a
// jump that lands on it.
struct CpuOp {
  uint16_t value;  // the @ word's A, alone or first of a fused pair
  uint8_t kind;    // the first case, see below
  uint8_t shape;   // the compute word's dest << 3 | jump, | CPU_SHAPE_FUSED
};

// Kinds: from 0 the ALU's functions, each also | CPU_OP_FUSED; then an @
// word alone, the PC's wrap, and the common forms, each also fused.
constexpr uint8_t CPU_OP_FUSED = 0x40;  // an @ word, then this compute word
constexpr uint8_t CPU_OP_AT = 0x80;     // an @ word alone
constexpr uint8_t CPU_OP_WRAP = 0x81;   // past the last word: the PC wraps
constexpr uint8_t CPU_OP_FORM = 0x82;   // the first common form
constexpr int CPU_FORMS_MOST = 56;      // as many fused after them
constexpr uint8_t CPU_SHAPE_FUSED = 0x40;

// A common form of compute word: its low 13 bits (a, comp, dest, jump) and
// its spelling.
struct CpuForm {
  uint16_t bits;
  const char* text;
};

// The forms with cases of their own.
const CpuForm* cpu_forms(int* count);

// One record past the ROM sends the PC back to 0, so that going on to the
// next word needs no mask.
struct CpuDecoded {
  CpuOp ops[CPU_ROM_WORDS + 1];
};

// Decodes every word of rom into decoded.
void cpu_decode(CpuDecoded* decoded, const uint16_t* rom);

#endif  // CPU_CPU_INTERNAL_H_

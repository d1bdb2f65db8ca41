// The run loop: the ROM decoded once into records, and one function that
// switches on a record's case with the machine in locals.
//
// A compute word of a common form runs in one case of its own. Any other is
// run by two switches: the first on the function its a bit and control
// bits compute, the second on its dest and jump. Each case is spelt once,
// by a macro over its number, so that every ALU, every write and every jump
// test is compiled with its bits known and keeps no branch on them. An @
// word fused with the compute word after it runs in the compute word's
// case, and M is read or written there unchecked: the decoder fuses only
// pairs whose address is in RAM or that do not use M.
//
// The clock and the PC travel in one word, the stamp: the ticks run in this
// call above bit 16, the PC below, so that going on to the next word is one
// addition and a writer is remembered by copying one word.

#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/cpu_internal.h"

// The loop's cases are compiled from calls with constant bits, which fold
// only when inlined; a case number the decoder never makes is unreachable.
#if defined(__GNUC__)
#define CPU_INLINE __attribute__((always_inline)) inline
#define CPU_UNREACHABLE() __builtin_unreachable()
#define CPU_RARELY(x) __builtin_expect(!!(x), 0)
#else
#define CPU_INLINE inline
#define CPU_UNREACHABLE() (void)0
#define CPU_RARELY(x) (x)
#endif

constexpr uint16_t COMPUTE_BIT = 0x8000;
constexpr uint16_t ADDRESS_BITS = 0x7FFF;
constexpr int COMP_SHIFT = 6;  // the a bit and six control bits above it
constexpr int COMP_BITS = 0x7F;
constexpr int SHAPE_BITS = 0x3F;  // dest and jump

constexpr uint64_t TICK = 0x10000;   // one tick in a stamp
constexpr uint64_t STEP = TICK + 1;  // one tick and the next word
constexpr uint64_t PC_OF_STAMP = 0xFFFF;
constexpr int TICK_SHIFT = 16;
// Ticks run in one go, so that a stamp's clock never overflows.
constexpr uint64_t MOST_TICKS = uint64_t{1} << 40;
constexpr uint64_t NO_STAMP = ~uint64_t{0};  // the register was not written

// The ALU for control bits known at compile time, as masks: zx and zy
// clear, nx, ny and no invert, f picks the sum.
static constexpr CPU_INLINE uint16_t alu_of(int code, uint16_t x, uint16_t y) {
  uint16_t keep_x = (code & 0x20) ? 0 : 0xFFFF;
  uint16_t flip_x = (code & 0x10) ? 0xFFFF : 0;
  uint16_t keep_y = (code & 0x08) ? 0 : 0xFFFF;
  uint16_t flip_y = (code & 0x04) ? 0xFFFF : 0;
  uint16_t flip_out = (code & 0x01) ? 0xFFFF : 0;
  x = (x & keep_x) ^ flip_x;
  y = (y & keep_y) ^ flip_y;
  uint16_t out = (code & 0x02) ? static_cast<uint16_t>(x + y) : (x & y);
  return out ^ flip_out;
}

// The 128 values of the a bit and the control bits compute fewer functions
// of D, A and M: 0 and 1 cancel out in many, and M is read by none that
// ignores y. Each function gets one case, numbered densely, so that the
// compiler sees one jump table of distinct cases rather than runs of the
// same one, which it lowers to chains of tests.
struct AluKinds {
  uint8_t kind_of[128];  // a bit and control bits -> case
  uint8_t code_of[64];   // case -> its first a bit and control bits
  int count;
};

// Outputs on these values tell the functions apart: the tests hold every
// code's case to the plain ALU.
constexpr uint16_t SAMPLES[] = {0, 1, 0xFFFF, 0x8000, 0x7FFF, 0x5A3C};

static constexpr uint64_t fingerprint(int comp) {
  uint64_t hash = 14695981039346656037ull;
  for (uint16_t x : SAMPLES)
    for (uint16_t a : SAMPLES)
      for (uint16_t m : SAMPLES) {
        uint16_t out = alu_of(comp & 0x3F, x, (comp & 0x40) ? m : a);
        hash = (hash ^ out) * 1099511628211ull;
      }
  return hash;
}

static constexpr AluKinds make_alu_kinds() {
  AluKinds kinds = {};
  uint64_t prints[128] = {};
  for (int comp = 0; comp < 128; ++comp) {
    prints[comp] = fingerprint(comp);
    int same = 0;
    while (same < comp && prints[same] != prints[comp])
      ++same;
    if (same < comp) {
      kinds.kind_of[comp] = kinds.kind_of[same];
      continue;
    }
    kinds.kind_of[comp] = static_cast<uint8_t>(kinds.count);
    kinds.code_of[kinds.count++] = static_cast<uint8_t>(comp);
  }
  return kinds;
}

constexpr AluKinds ALU_KINDS = make_alu_kinds();
static_assert(ALU_KINDS.count <= CPU_OP_FUSED, "a case number per function");

// The compute words that VM translators and hand-written programs use most,
// in any order; each has cases of its own.
constexpr CpuForm FORMS[] = {
    {0x1C10, "D=M"},    {0x0308, "M=D"},    {0x0CA0, "A=A-1"},
    {0x1CA8, "AM=M-1"}, {0x1C20, "A=M"},    {0x1DE8, "AM=M+1"},
    {0x1CA0, "A=M-1"},  {0x0A87, "0;JMP"},  {0x0A88, "M=0"},
    {0x0C10, "D=A"},    {0x1088, "M=D+M"},  {0x1DC8, "M=M+1"},
    {0x11D0, "D=M-D"},  {0x0305, "D;JNE"},  {0x0303, "D;JGE"},
    {0x0E88, "M=-1"},   {0x1DE0, "A=M+1"},  {0x1C48, "M=!M"},
    {0x1CC8, "M=-M"},   {0x0DE0, "A=A+1"},  {0x00A0, "A=D+A"},
    {0x0301, "D;JGT"},  {0x0302, "D;JEQ"},  {0x0304, "D;JLT"},
    {0x0306, "D;JLE"},  {0x0307, "D;JMP"},  {0x1C88, "M=M-1"},
    {0x0390, "D=D-1"},  {0x07D0, "D=D+1"},  {0x1DD8, "MD=M+1"},
    {0x1C98, "MD=M-1"}, {0x03A8, "AM=D-1"}, {0x11C8, "M=M-D"},
    {0x1548, "M=D|M"},  {0x1008, "M=D&M"},  {0x1090, "D=D+M"},
    {0x14D0, "D=D-M"},  {0x0090, "D=D+A"},  {0x04D0, "D=D-A"},
    {0x1010, "D=D&M"},  {0x1550, "D=D|M"},  {0x1CD0, "D=-M"},
    {0x1C50, "D=!M"},   {0x0E90, "D=-1"},   {0x0A90, "D=0"},
    {0x0FD0, "D=1"},    {0x0320, "A=D"},    {0x0328, "AM=D"},
    {0x0FC8, "M=1"},    {0x1DD0, "D=M+1"},  {0x1C90, "D=M-1"},
    {0x0DD0, "D=A+1"},  {0x03A0, "A=D-1"},  {0x07E0, "A=D+1"},
    {0x0AA0, "A=0"},    {0x0EA0, "A=-1"},
};
constexpr int FORM_COUNT = static_cast<int>(sizeof FORMS / sizeof FORMS[0]);
static_assert(FORM_COUNT <= CPU_FORMS_MOST, "a case number per form");
static_assert(CPU_OP_FORM + 2 * CPU_FORMS_MOST <= 0x100, "kinds fit a byte");

const CpuForm* cpu_forms(int* count) {
  *count = FORM_COUNT;
  return FORMS;
}

constexpr uint16_t FORM_BITS = 0x1FFF;  // a, comp, dest and jump
constexpr uint8_t NO_FORM = 0xFF;
constexpr uint16_t USES_M = 0x1000 | 0x0008;  // y is M, or M is a dest

// The form of each compute word's low 13 bits, or NO_FORM.
struct FormIndex {
  uint8_t of[FORM_BITS + 1];
};

static constexpr FormIndex make_form_index() {
  FormIndex index = {};
  for (uint8_t& form : index.of)
    form = NO_FORM;
  for (int i = 0; i < FORM_COUNT; ++i)
    index.of[FORMS[i].bits] = static_cast<uint8_t>(i);
  return index;
}

constexpr FormIndex FORM_INDEX = make_form_index();

// The kind and shape of a compute word, fused or not.
static void decode_compute(uint16_t word, bool fused, CpuOp* op) {
  uint8_t form = FORM_INDEX.of[word & FORM_BITS];
  if (form != NO_FORM) {
    op->kind = CPU_OP_FORM + (fused ? CPU_FORMS_MOST : 0) + form;
  } else {
    op->kind = ALU_KINDS.kind_of[(word >> COMP_SHIFT) & COMP_BITS] |
               (fused ? CPU_OP_FUSED : 0);
  }
  op->shape = (word & SHAPE_BITS) | (fused ? CPU_SHAPE_FUSED : 0);
}

static CpuOp decode_word(const uint16_t* rom, uint32_t pc) {
  CpuOp op = {};
  uint16_t word = rom[pc];
  if (word & COMPUTE_BIT) {
    decode_compute(word, false, &op);
    return op;
  }
  op.value = word & ADDRESS_BITS;
  op.kind = CPU_OP_AT;
  // The last word's successor is ROM 0, reached by the PC's wrap: it stays
  // unfused so that a pair never spans the wrap.
  if (pc + 1 >= CPU_ROM_WORDS) return op;
  uint16_t next = rom[pc + 1];
  if ((next & COMPUTE_BIT) &&
      (op.value < CPU_RAM_WORDS || (next & USES_M) == 0))
    decode_compute(next, true, &op);
  return op;
}

void cpu_decode(CpuDecoded* decoded, const uint16_t* rom) {
  for (uint32_t pc = 0; pc < CPU_ROM_WORDS; ++pc)
    decoded->ops[pc] = decode_word(rom, pc);
  decoded->ops[CPU_ROM_WORDS] = CpuOp{0, CPU_OP_WRAP, 0};
}

// The jump bits known at compile time: less than, equal, greater than zero.
static CPU_INLINE bool taken(int jump, uint16_t out) {
  int16_t value = static_cast<int16_t>(out);
  return ((jump & 4) && value < 0) || ((jump & 2) && value == 0) ||
         ((jump & 1) && value > 0);
}

// The writer a stamp stands for: the tick after the instruction, from 1.
static CpuWriter writer_of(uint64_t base, uint64_t stamp) {
  return CpuWriter{base + (stamp >> TICK_SHIFT) + 1,
                   static_cast<uint16_t>(stamp & PC_OF_STAMP)};
}

#define CODE(k) ALU_KINDS.code_of[(k) & ~CPU_OP_FUSED]

// M at A as it is now; checked unless the decoder knows A is in RAM.
#define READ_M(checked) \
  (!(checked) || address < CPU_RAM_WORDS ? ram[address] : 0)

// An @ word fused before the compute word runs first.
#define RUN_FUSED_AT(fused) \
  if (fused) {              \
    a = op.value;           \
    a_stamp = stamp;        \
    stamp += STEP;          \
  }

// The writes of dest s, M at the A of before the word, and the jump to
// that A.
#define FINISH(s, checked)                                 \
  if ((s)&0x08) {                                          \
    if (!(checked) || address < CPU_RAM_WORDS) {           \
      ram[address] = out;                                  \
      ram_writer[address] = writer_of(base, stamp);        \
    } else {                                               \
      ++ignored_writes;                                    \
    }                                                      \
  }                                                        \
  if ((s)&0x20) {                                          \
    a = out;                                               \
    a_stamp = stamp;                                       \
  }                                                        \
  if ((s)&0x10) {                                          \
    d = out;                                               \
    d_stamp = stamp;                                       \
  }                                                        \
  if (((s)&7) != 0 && taken((s)&7, out))                   \
    stamp = ((stamp | PC_OF_STAMP) ^ PC_OF_STAMP) + TICK + \
            (address & CPU_PC_MASK);                       \
  else                                                     \
    stamp += STEP;                                         \
  continue;

// A common form, whole.
#define FORM_CASE(i, fused)                                    \
  case CPU_OP_FORM + ((fused) ? CPU_FORMS_MOST : 0) + (i):               \
    if ((i) >= FORM_COUNT) CPU_UNREACHABLE();                  \
    RUN_FUSED_AT(fused)                                        \
    address = a;                                               \
    y = (FORMS[i].bits & 0x1000) ? READ_M(!(fused)) : address; \
    out = alu_of((FORMS[i].bits >> COMP_SHIFT) & 0x3F, d, y);  \
    FINISH((FORMS[i].bits & SHAPE_BITS), !(fused))
#define FORM_CASES_8(i, fused) \
  FORM_CASE(i, fused)          \
  FORM_CASE(i + 1, fused)      \
  FORM_CASE(i + 2, fused)      \
  FORM_CASE(i + 3, fused)      \
  FORM_CASE(i + 4, fused)      \
  FORM_CASE(i + 5, fused)      \
  FORM_CASE(i + 6, fused)      \
  FORM_CASE(i + 7, fused)
#define FORM_CASES(fused) \
  FORM_CASES_8(0, fused)  \
  FORM_CASES_8(8, fused)  \
  FORM_CASES_8(16, fused) \
  FORM_CASES_8(24, fused) \
  FORM_CASES_8(32, fused) \
  FORM_CASES_8(40, fused) \
  FORM_CASES_8(48, fused)
static_assert(CPU_FORMS_MOST == 56, "FORM_CASES spells 56 cases");

// Any other compute word: the first switch computes its ALU.
#define COMP_CASE(k)                                                 \
  case k:                                                            \
    if (((k) & ~CPU_OP_FUSED) >= ALU_KINDS.count) CPU_UNREACHABLE(); \
    RUN_FUSED_AT((k)&CPU_OP_FUSED)                                   \
    address = a;                                                     \
    y = (CODE(k) & 0x40) ? READ_M(!((k)&CPU_OP_FUSED)) : address;    \
    out = alu_of(CODE(k) & 0x3F, d, y);                              \
    break;
#define COMP_CASES_8(k) \
  COMP_CASE(k)          \
  COMP_CASE(k + 1)      \
  COMP_CASE(k + 2)      \
  COMP_CASE(k + 3)      \
  COMP_CASE(k + 4)      \
  COMP_CASE(k + 5)      \
  COMP_CASE(k + 6)      \
  COMP_CASE(k + 7)
#define COMP_CASES_64(k) \
  COMP_CASES_8(k)        \
  COMP_CASES_8(k + 8)    \
  COMP_CASES_8(k + 16)   \
  COMP_CASES_8(k + 24)   \
  COMP_CASES_8(k + 32)   \
  COMP_CASES_8(k + 40)   \
  COMP_CASES_8(k + 48)   \
  COMP_CASES_8(k + 56)

// ... and the second its writes and jump.
#define SHAPE_CASE(s) \
  case s:             \
    FINISH((s)&SHAPE_BITS, !((s)&CPU_SHAPE_FUSED))
#define SHAPE_CASES_8(s) \
  SHAPE_CASE(s)          \
  SHAPE_CASE(s + 1)      \
  SHAPE_CASE(s + 2)      \
  SHAPE_CASE(s + 3)      \
  SHAPE_CASE(s + 4)      \
  SHAPE_CASE(s + 5)      \
  SHAPE_CASE(s + 6)      \
  SHAPE_CASE(s + 7)
#define SHAPE_CASES_64(s) \
  SHAPE_CASES_8(s)        \
  SHAPE_CASES_8(s + 8)    \
  SHAPE_CASES_8(s + 16)   \
  SHAPE_CASES_8(s + 24)   \
  SHAPE_CASES_8(s + 32)   \
  SHAPE_CASES_8(s + 40)   \
  SHAPE_CASES_8(s + 48)   \
  SHAPE_CASES_8(s + 56)

// Runs ticks (1 to MOST_TICKS) instructions.
static void run_ticks(Cpu* cpu, uint64_t ticks) {
  const CpuOp* ops = cpu->decoded->ops;
  uint16_t* ram = cpu->ram;
  CpuWriter* ram_writer = cpu->ram_writer;
  uint16_t a = cpu->a, d = cpu->d;
  uint64_t base = cpu->time;
  uint64_t stamp = cpu->pc & CPU_PC_MASK;
  uint64_t a_stamp = NO_STAMP, d_stamp = NO_STAMP;
  uint64_t ignored_writes = 0;
  // Below limit every record fits, a fused pair's two ticks too; the last
  // tick runs only the @ half of a pair.
  uint64_t limit = (ticks - 1) << TICK_SHIFT;
  for (;;) {
    if (CPU_RARELY(stamp >= limit)) {
      if ((stamp >> TICK_SHIFT) >= ticks) break;
      // Past the last word the next is ROM 0, which may begin a pair.
      if ((stamp & PC_OF_STAMP) == CPU_ROM_WORDS) stamp -= CPU_ROM_WORDS;
      const CpuOp& last = ops[stamp & PC_OF_STAMP];
      if (last.shape & CPU_SHAPE_FUSED) {
        a = last.value;
        a_stamp = stamp;
        stamp += STEP;
        break;
      }
      limit = ticks << TICK_SHIFT;
    }
    const CpuOp op = ops[stamp & PC_OF_STAMP];
    uint16_t address, y, out;
    switch (op.kind) {
    case CPU_OP_AT:
      a = op.value;
      a_stamp = stamp;
      stamp += STEP;
      continue;
    case CPU_OP_WRAP:
      stamp -= CPU_ROM_WORDS;
      continue;
      COMP_CASES_64(0)
      COMP_CASES_64(CPU_OP_FUSED)
      FORM_CASES(false)
      FORM_CASES(true)
    default:
      CPU_UNREACHABLE();
    }
    switch (op.shape & (CPU_SHAPE_FUSED | SHAPE_BITS)) {
      SHAPE_CASES_64(0)
      SHAPE_CASES_64(CPU_SHAPE_FUSED)
    }
  }
  cpu->a = a;
  cpu->d = d;
  cpu->pc = stamp & CPU_PC_MASK;
  cpu->time = base + (stamp >> TICK_SHIFT);
  cpu->ignored_writes += ignored_writes;
  if (a_stamp != NO_STAMP) cpu->a_writer = writer_of(base, a_stamp);
  if (d_stamp != NO_STAMP) cpu->d_writer = writer_of(base, d_stamp);
}

void cpu_run(Cpu* cpu, uint64_t ticks) {
  while (ticks > 0) {
    uint64_t now = ticks < MOST_TICKS ? ticks : MOST_TICKS;
    run_ticks(cpu, now);
    ticks -= now;
  }
}

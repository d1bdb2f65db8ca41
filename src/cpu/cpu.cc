#include "cpu/cpu.h"

#include <cstdlib>
#include <cstring>

#include "cpu/cpu_internal.h"

// The fields of a word as the hardware reads them; bits 13 and 14 of a
// compute word are wired to nothing.
constexpr uint16_t COMPUTE_BIT = 0x8000;
constexpr uint16_t ADDRESS_BITS = 0x7FFF;
constexpr uint16_t Y_IS_M = 0x1000;
constexpr uint16_t ZX = 0x0800, NX = 0x0400, ZY = 0x0200, NY = 0x0100;
constexpr uint16_t F_ADD = 0x0080, NO = 0x0040;
constexpr uint16_t DEST_A = 0x0020, DEST_D = 0x0010, DEST_M = 0x0008;
constexpr uint16_t JLT = 0x0004, JEQ = 0x0002, JGT = 0x0001;

Cpu* cpu_new() {
  // Zeroed: ROM, RAM, registers, the clock and every writer start at 0.
  Cpu* cpu = static_cast<Cpu*>(std::calloc(1, sizeof(Cpu)));
  if (cpu == nullptr) return nullptr;
  cpu->decoded = static_cast<CpuDecoded*>(std::calloc(1, sizeof(CpuDecoded)));
  if (cpu->decoded == nullptr) {
    std::free(cpu);
    return nullptr;
  }
  cpu_decode(cpu->decoded, cpu->rom);
  return cpu;
}

void cpu_free(Cpu* cpu) {
  if (cpu == nullptr) return;
  std::free(cpu->decoded);
  std::free(cpu);
}

void cpu_load(Cpu* cpu, const uint16_t* words, size_t count) {
  if (count > CPU_ROM_WORDS) count = CPU_ROM_WORDS;
  if (count > 0) std::memcpy(cpu->rom, words, count * sizeof(uint16_t));
  std::memset(cpu->rom + count, 0, (CPU_ROM_WORDS - count) * sizeof(uint16_t));
  cpu_decode(cpu->decoded, cpu->rom);
}

void cpu_set_a(Cpu* cpu, uint16_t value) {
  cpu->a = value;
  cpu->a_writer = CpuWriter{};
}

void cpu_set_d(Cpu* cpu, uint16_t value) {
  cpu->d = value;
  cpu->d_writer = CpuWriter{};
}

void cpu_set_pc(Cpu* cpu, uint16_t value) {
  cpu->pc = value & CPU_PC_MASK;
}

void cpu_set_ram(Cpu* cpu, uint32_t address, uint16_t value) {
  if (address >= CPU_RAM_WORDS) return;
  cpu->ram[address] = value;
  cpu->ram_writer[address] = CpuWriter{};
}

uint16_t cpu_ram(const Cpu* cpu, uint32_t address) {
  return address < CPU_RAM_WORDS ? cpu->ram[address] : 0;
}

// The ALU chip: each control bit acts in turn on x, on y, on the result.
static uint16_t alu(uint16_t word, uint16_t x, uint16_t y) {
  if (word & ZX) x = 0;
  if (word & NX) x = static_cast<uint16_t>(~x);
  if (word & ZY) y = 0;
  if (word & NY) y = static_cast<uint16_t>(~y);
  uint16_t out = (word & F_ADD) ? static_cast<uint16_t>(x + y) : (x & y);
  if (word & NO) out = static_cast<uint16_t>(~out);
  return out;
}

static bool jumps(uint16_t word, uint16_t out) {
  int16_t value = static_cast<int16_t>(out);
  return ((word & JLT) && value < 0) || ((word & JEQ) && value == 0) ||
         ((word & JGT) && value > 0);
}

// The compute word: its M and its jump both use A as it was before the
// word, whatever the word writes to A.
static void compute(Cpu* cpu, uint16_t word, uint16_t pc) {
  uint16_t address = cpu->a;
  uint16_t y = (word & Y_IS_M) ? cpu_ram(cpu, address) : address;
  uint16_t out = alu(word, cpu->d, y);
  CpuWriter writer = {cpu->time, pc};
  if (word & DEST_A) {
    cpu->a = out;
    cpu->a_writer = writer;
  }
  if (word & DEST_D) {
    cpu->d = out;
    cpu->d_writer = writer;
  }
  if ((word & DEST_M) && address < CPU_RAM_WORDS) {
    cpu->ram[address] = out;
    cpu->ram_writer[address] = writer;
  } else if (word & DEST_M) {
    ++cpu->ignored_writes;
  }
  cpu->pc = jumps(word, out) ? address & CPU_PC_MASK : (pc + 1) & CPU_PC_MASK;
}

void cpu_step_plain(Cpu* cpu) {
  uint16_t pc = cpu->pc & CPU_PC_MASK;
  uint16_t word = cpu->rom[pc];
  ++cpu->time;
  if (word & COMPUTE_BIT) {
    compute(cpu, word, pc);
    return;
  }
  cpu->a = word & ADDRESS_BITS;
  cpu->a_writer = CpuWriter{cpu->time, pc};
  cpu->pc = (pc + 1) & CPU_PC_MASK;
}

/*
 * Executes 16-bit instruction words against the state held in one Cpu. cpu_load fills ROM, the
 * setters place starting values, and cpu_run advances the machine one instruction per tick.
 * Program writes are stamped with tick and ROM address, while writes through the A, D and RAM
 * setters clear that stamp.
 */
#include "cpu/cpu.h"

#include <algorithm>
#include <new>

// A plain machine: every word is decoded as it is fetched. The run loop
// is this step, repeated.

struct CpuDecoded {};

namespace {

// The ALU as the chip computes it, for any control bits.
uint16_t alu(uint16_t x, uint16_t y, int control) {
  // Zeroing comes before inverting, so both bits together give 0xFFFF. Control 0x0E with x=7 makes
  // y 0xFFFF, and the sum wraps to 6, which is x-1.
  if (control & 0x20) x = 0;
  if (control & 0x10) x = static_cast<uint16_t>(~x);
  if (control & 0x08) y = 0;
  if (control & 0x04) y = static_cast<uint16_t>(~y);
  uint16_t out = (control & 0x02) ? static_cast<uint16_t>(x + y)
                                  : static_cast<uint16_t>(x & y);
  if (control & 0x01) out = static_cast<uint16_t>(~out);
  return out;
}

bool jumps(uint16_t result, int jump) {
  // Bit 15 is the sign, so 0x8000 is negative. Exactly one of the three conditions holds for a
  // result, so jump 7 is always taken and 0 never.
  const bool negative = (result & 0x8000) != 0;
  const bool zero = result == 0;
  return ((jump & 4) && negative) || ((jump & 2) && zero) ||
         ((jump & 1) && !negative && !zero);
}

}  // namespace

Cpu* cpu_new() {
  // The parentheses zero every field; without them the memory would be left uninitialized.
  Cpu* cpu = new (std::nothrow) Cpu();
  return cpu;
}

void cpu_free(Cpu* cpu) {
  if (cpu == nullptr) return;
  delete cpu->decoded;
  delete cpu;
}

void cpu_load(Cpu* cpu, const uint16_t* words, size_t count) {
  count = std::min<size_t>(count, CPU_ROM_WORDS);
  std::fill(cpu->rom, cpu->rom + CPU_ROM_WORDS, 0);
  std::copy(words, words + count, cpu->rom);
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

void cpu_step_plain(Cpu* cpu) {
  const uint16_t pc = cpu->pc & CPU_PC_MASK;
  const uint16_t word = cpu->rom[pc];
  // Advanced before the stamp is made, so the first instruction is tick 1 and 0 stays free to mean
  // no program write.
  cpu->time += 1;
  const CpuWriter writer{cpu->time, pc};
  if ((word & 0x8000) == 0) {
    cpu->a = word & 0x7FFF;
    cpu->a_writer = writer;
    cpu->pc = (pc + 1) & CPU_PC_MASK;
    return;
  }
  // Kept because the instruction may overwrite A, while M's address and the jump target both need
  // the earlier value.
  const uint16_t old_a = cpu->a;
  const uint16_t m = cpu_ram(cpu, old_a);
  const uint16_t y = (word & 0x1000) ? m : old_a;
  const uint16_t result = alu(cpu->d, y, (word >> 6) & 0x3F);
  if (word & 0x08) {
    if (old_a < CPU_RAM_WORDS) {
      cpu->ram[old_a] = result;
      cpu->ram_writer[old_a] = writer;
    } else {
      // Only the store is dropped; A and D below still receive the result.
      cpu->ignored_writes += 1;
    }
  }
  if (word & 0x20) {
    cpu->a = result;
    cpu->a_writer = writer;
  }
  if (word & 0x10) {
    cpu->d = result;
    cpu->d_writer = writer;
  }
  // A=0x8005 jumps to 5, and without a jump 32767 is followed by 0.
  cpu->pc = jumps(result, word & 7) ? (old_a & CPU_PC_MASK)
                                    : ((pc + 1) & CPU_PC_MASK);
}

void cpu_run(Cpu* cpu, uint64_t ticks) {
  for (uint64_t i = 0; i < ticks; ++i)
    cpu_step_plain(cpu);
}

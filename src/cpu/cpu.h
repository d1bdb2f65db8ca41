#ifndef CPU_CPU_H_
#define CPU_CPU_H_

// The Hack computer running a program: 32K words of ROM, the RAM of data,
// screen and keyboard, the registers and the clock. Test scripts, the
// browser's machine and the benchmark drive it through these functions.
//
// It runs as the hardware does: an @ word sets A to its low 15 bits; a word
// with bit 15 set is a compute word whatever bits 13 and 14 hold, its ALU
// result computed from the six control bits; M is RAM[A] as A was before the
// instruction, and a jump goes to that A. Words read above the keyboard
// read 0; writes there are ignored and counted.

#include <cstddef>
#include <cstdint>

constexpr uint32_t CPU_ROM_WORDS = 32768;
constexpr uint32_t CPU_RAM_WORDS = 24577;  // data, screen and keyboard
constexpr uint16_t CPU_PC_MASK = 0x7FFF;   // the PC addresses ROM modulo 32K

// The instruction that last wrote a word, for explaining where a value
// came from.
struct CpuWriter {
  uint64_t tick;  // the ticktock that wrote it, from 1; 0: not the program
  uint16_t pc;    // the ROM address of the instruction
};

struct CpuDecoded;  // the ROM decoded once, private to the run loop

struct Cpu {
  uint16_t rom[CPU_ROM_WORDS];
  uint16_t ram[CPU_RAM_WORDS];
  uint16_t a;  // 16 bits: a compute word may set bit 15
  uint16_t d;
  uint16_t pc;              // 15 bits
  uint64_t time;            // ticktocks since the machine was made
  uint64_t ignored_writes;  // writes of M above the keyboard
  CpuWriter ram_writer[CPU_RAM_WORDS];
  CpuWriter a_writer;
  CpuWriter d_writer;
  CpuDecoded* decoded;  // made from rom by cpu_load; owned
};

// A machine with ROM, RAM, registers and clock zero; nullptr when memory
// runs out.
Cpu* cpu_new();
void cpu_free(Cpu* cpu);

// Loads count words (at most CPU_ROM_WORDS) into ROM from address 0, the
// rest of ROM zero, and decodes them for cpu_run. Registers, RAM and the
// clock are left as they are.
void cpu_load(Cpu* cpu, const uint16_t* words, size_t count);

// Writes from outside the program (a script's set): the writer is cleared.
void cpu_set_a(Cpu* cpu, uint16_t value);
void cpu_set_d(Cpu* cpu, uint16_t value);
void cpu_set_pc(Cpu* cpu, uint16_t value);
// Ignored above the keyboard, as the program's writes are.
void cpu_set_ram(Cpu* cpu, uint32_t address, uint16_t value);
// RAM[address], 0 above the keyboard.
uint16_t cpu_ram(const Cpu* cpu, uint32_t address);

// Runs ticks instructions from the decoded ROM; time grows by ticks.
void cpu_run(Cpu* cpu, uint64_t ticks);

// One instruction decoded from its word as it is fetched: the plain model
// that cpu_run is held to.
void cpu_step_plain(Cpu* cpu);

#endif  // CPU_CPU_H_

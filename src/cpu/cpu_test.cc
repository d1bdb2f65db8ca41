#include "cpu/cpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cpu/cpu_internal.h"
#include "machine/machine.h"
#include "test_files.h"

namespace {

// A machine on the heap, freed at the end of the test.
struct Machine {
  Cpu* cpu = cpu_new();
  Machine() {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  ~Machine() { cpu_free(cpu); }
};

// The compute word of an instruction, through the assembler's encoder.
uint16_t compute(const char* dest, const char* comp, const char* jump) {
  return static_cast<uint16_t>(
      compute_word(dest_bits(dest), comp_bits(comp), jump_bits(jump)));
}

std::string writer_text(const CpuWriter& writer) {
  return std::to_string(writer.tick) + "@" + std::to_string(writer.pc);
}

// The registers, the clock and the count of ignored writes alike.
void expect_same_registers(const Cpu* fast, const Cpu* plain) {
  EXPECT_EQ(fast->a, plain->a);
  EXPECT_EQ(fast->d, plain->d);
  EXPECT_EQ(fast->pc, plain->pc);
  EXPECT_EQ(fast->time, plain->time);
  EXPECT_EQ(fast->ignored_writes, plain->ignored_writes);
  EXPECT_EQ(writer_text(fast->a_writer), writer_text(plain->a_writer));
  EXPECT_EQ(writer_text(fast->d_writer), writer_text(plain->d_writer));
}

void expect_same_word(const Cpu* fast, const Cpu* plain, uint32_t address) {
  if (address >= CPU_RAM_WORDS) return;
  EXPECT_EQ(fast->ram[address], plain->ram[address]) << "RAM " << address;
  EXPECT_EQ(writer_text(fast->ram_writer[address]),
            writer_text(plain->ram_writer[address]))
      << "writer of RAM " << address;
}

// The whole state, every word of RAM and its writer too.
void expect_same_state(const Cpu* fast, const Cpu* plain) {
  expect_same_registers(fast, plain);
  for (uint32_t i = 0; i < CPU_RAM_WORDS; ++i) {
    if (fast->ram[i] != plain->ram[i] ||
        fast->ram_writer[i].tick != plain->ram_writer[i].tick ||
        fast->ram_writer[i].pc != plain->ram_writer[i].pc) {
      expect_same_word(fast, plain, i);
      return;
    }
  }
}

void set_state(Cpu* cpu, uint16_t a, uint16_t d, uint16_t m, uint16_t pc) {
  cpu_set_a(cpu, a);
  cpu_set_d(cpu, d);
  cpu_set_ram(cpu, a, m);
  cpu_set_pc(cpu, pc);
}

void step_plain(Cpu* cpu, int ticks) {
  for (int i = 0; i < ticks; ++i)
    cpu_step_plain(cpu);
}

constexpr uint16_t VALUES[] = {0, 1, 0xFFFF, 0x8000, 0x7FFF, 0x5A3C};
// A's values: in RAM, the keyboard, just past it, above 32K.
constexpr uint16_t ADDRESSES[] = {0,     1,      100,    16384, 24576,
                                  24577, 0x7FFF, 0x8000, 0xFFFF};

// Every value of the a bit and the control bits with every dest and every
// jump, bits 13 and 14 in turn, over values of A, D and M, each run by the
// loop from its own record and by the plain model.
TEST(Cpu, EveryComputeWordAsThePlainModel) {
  Machine fast, plain;
  std::vector<uint16_t> rom(0x2000);
  for (uint32_t low = 0; low < 0x2000; ++low)
    rom[low] = static_cast<uint16_t>(0x8000 | (low & 3) << 13 | low);
  cpu_load(fast.cpu, rom.data(), rom.size());
  cpu_load(plain.cpu, rom.data(), rom.size());
  for (uint32_t low = 0; low < 0x2000; ++low) {
    for (uint16_t a : ADDRESSES) {
      for (uint16_t d : VALUES) {
        uint16_t m = VALUES[(low + a) % 6];
        set_state(fast.cpu, a, d, m, static_cast<uint16_t>(low));
        set_state(plain.cpu, a, d, m, static_cast<uint16_t>(low));
        cpu_run(fast.cpu, 1);
        cpu_step_plain(plain.cpu);
        SCOPED_TRACE(word_text(rom[low]) + " A=" + std::to_string(a) +
                     " D=" + std::to_string(d));
        expect_same_registers(fast.cpu, plain.cpu);
        expect_same_word(fast.cpu, plain.cpu, a);
        if (testing::Test::HasFailure()) return;
      }
    }
  }
  expect_same_state(fast.cpu, plain.cpu);
}

// The same words after an @ word, where the loop runs the pair in one case:
// whole, and cut after the @ word by the end of a run.
TEST(Cpu, EveryComputeWordAfterAnAtWordAsThePlainModel) {
  for (uint16_t value : {0, 1, 100, 16384, 24576, 24577, 0x7FFF}) {
    Machine fast, plain;
    std::vector<uint16_t> rom;
    for (uint32_t low = 0; low < 0x2000; ++low) {
      rom.push_back(value);
      rom.push_back(static_cast<uint16_t>(0xE000 | low));
    }
    cpu_load(fast.cpu, rom.data(), rom.size());
    cpu_load(plain.cpu, rom.data(), rom.size());
    for (uint32_t low = 0; low < 0x2000; ++low) {
      for (uint16_t d : VALUES) {
        uint16_t m = VALUES[(low + d) % 6];
        uint16_t pc = static_cast<uint16_t>(2 * low);
        set_state(fast.cpu, value, d, m, pc);
        set_state(plain.cpu, value, d, m, pc);
        cpu_set_a(fast.cpu, 3);
        cpu_set_a(plain.cpu, 3);
        SCOPED_TRACE("@" + std::to_string(value) + " " +
                     word_text(rom[pc + 1]) + " D=" + std::to_string(d));
        cpu_run(fast.cpu, 1);
        cpu_step_plain(plain.cpu);
        expect_same_registers(fast.cpu, plain.cpu);
        cpu_run(fast.cpu, 1);
        cpu_step_plain(plain.cpu);
        expect_same_registers(fast.cpu, plain.cpu);
        expect_same_word(fast.cpu, plain.cpu, value);
        set_state(fast.cpu, value, d, m, pc);
        set_state(plain.cpu, value, d, m, pc);
        cpu_run(fast.cpu, 2);
        step_plain(plain.cpu, 2);
        expect_same_registers(fast.cpu, plain.cpu);
        expect_same_word(fast.cpu, plain.cpu, value);
        if (testing::Test::HasFailure()) return;
      }
    }
    expect_same_state(fast.cpu, plain.cpu);
  }
}

// Random words: jumps land anywhere, on the second word of a pair too, the
// PC wraps, M is read and written in and out of RAM. The loop runs the
// ticks in runs of many odd sizes and is compared after each run.
TEST(Cpu, RandomProgramsAsThePlainModel) {
  std::mt19937 random(25);
  const uint32_t RUNS[] = {1, 2, 3, 5, 7, 1, 13, 64, 1, 999, 2, 4097};
  for (int program = 0; program < 12; ++program) {
    SCOPED_TRACE("program " + std::to_string(program));
    std::vector<uint16_t> rom(CPU_ROM_WORDS);
    // Small addresses most of the time, so that M is mostly in RAM and
    // values are seen again.
    for (uint16_t& word : rom) {
      uint32_t r = random();
      if (r & 1)
        word = static_cast<uint16_t>(0x8000 | (r >> 8));
      else
        word = static_cast<uint16_t>((r >> 8) & ((r & 2) ? 0x7FFF : 0x3F));
    }
    Machine fast, plain;
    cpu_load(fast.cpu, rom.data(), rom.size());
    cpu_load(plain.cpu, rom.data(), rom.size());
    for (int round = 0; round < 200; ++round) {
      uint32_t ticks = RUNS[(round + program) % 12];
      cpu_run(fast.cpu, ticks);
      step_plain(plain.cpu, static_cast<int>(ticks));
      expect_same_state(fast.cpu, plain.cpu);
      if (testing::Test::HasFailure()) return;
    }
    cpu_run(fast.cpu, 100000);
    step_plain(plain.cpu, 100000);
    expect_same_state(fast.cpu, plain.cpu);
  }
}

// Pairs up to the last word and from ROM 0, no jump: runs of every short
// length end at each place around the PC's wrap.
TEST(Cpu, RunsCutAroundTheWrapAsThePlainModel) {
  std::vector<uint16_t> rom(CPU_ROM_WORDS);
  for (uint32_t pc = 0; pc < CPU_ROM_WORDS; pc += 2) {
    rom[pc] = static_cast<uint16_t>(pc % 64);
    rom[pc + 1] = compute("M", "D+M", "");
  }
  for (uint16_t start : {32760, 32761}) {
    for (uint32_t run = 1; run <= 5; ++run) {
      SCOPED_TRACE("from " + std::to_string(start) + " by " +
                   std::to_string(run));
      Machine fast, plain;
      for (Cpu* cpu : {fast.cpu, plain.cpu}) {
        cpu_load(cpu, rom.data(), rom.size());
        cpu_set_d(cpu, 3);
        cpu_set_pc(cpu, start);
      }
      while (plain.cpu->time < 20) {
        cpu_run(fast.cpu, run);
        step_plain(plain.cpu, static_cast<int>(run));
        expect_same_state(fast.cpu, plain.cpu);
      }
    }
  }
}

// A real program, run long in one call and in many.
TEST(Cpu, PongAsThePlainModel) {
  std::string text =
      read_file(std::string(TOLVAR_CONFORMANCE_DIR) + "/Pong.hack");
  if (text.empty()) GTEST_SKIP() << "no conformance programs";
  std::vector<uint16_t> rom;
  uint16_t word = 0;
  int digits = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    word = static_cast<uint16_t>(word << 1 | (c - '0'));
    if (++digits % 16 == 0) rom.push_back(word);
  }
  Machine whole, pieces, plain;
  cpu_load(whole.cpu, rom.data(), rom.size());
  cpu_load(pieces.cpu, rom.data(), rom.size());
  cpu_load(plain.cpu, rom.data(), rom.size());
  cpu_run(whole.cpu, 1000000);
  for (uint32_t run = 1; pieces.cpu->time < 1000000; run = run * 7 % 1009)
    cpu_run(pieces.cpu, std::min<uint64_t>(run, 1000000 - pieces.cpu->time));
  step_plain(plain.cpu, 1000000);
  expect_same_state(whole.cpu, plain.cpu);
  expect_same_state(pieces.cpu, plain.cpu);
}

// What the hardware does where a reader might guess otherwise, stated by
// hand: a program from ROM 0 (or from at), a start, the state after.
TEST(Cpu, FactsOfTheHardware) {
  const struct {
    const char* fact;
    std::vector<uint16_t> words;
    uint16_t at;  // where words go in ROM, and the start
    uint16_t a, d;
    uint32_t m_address;
    uint16_t m;
    uint64_t ticks;
    uint16_t expect_a, expect_d, expect_pc, expect_m;
    uint64_t expect_ignored;
  } FACTS[] = {
      {"A=-1;JMP jumps to the old A",
       {compute("A", "-1", "JMP")},
       0,
       100,
       0,
       100,
       0,
       1,
       0xFFFF,
       0,
       100,
       0,
       0},
      {"AM=M+1 writes M at the old A",
       {compute("AM", "M+1", "")},
       0,
       5,
       0,
       5,
       7,
       1,
       8,
       0,
       1,
       8,
       0},
      {"MD=M-1 reads and writes the same word",
       {compute("MD", "M-1", "")},
       0,
       9,
       0,
       9,
       0,
       1,
       9,
       0xFFFF,
       1,
       0xFFFF,
       0},
      {"bits 13 and 14 clear still compute",
       {0x8C10},
       0,
       77,
       0,
       0,
       0,
       1,
       77,
       77,
       1,
       0,
       0},
      {"bit 13 alone still computes",
       {0xAC10},
       0,
       78,
       0,
       0,
       0,
       1,
       78,
       78,
       1,
       0,
       0},
      {"bit 14 alone still computes",
       {0xCC10},
       0,
       79,
       0,
       0,
       0,
       1,
       79,
       79,
       1,
       0,
       0},
      {"the keyboard reads as RAM",
       {compute("D", "M", "")},
       0,
       24576,
       0,
       24576,
       42,
       1,
       24576,
       42,
       1,
       42,
       0},
      {"above the keyboard reads 0",
       {compute("D", "M+1", "")},
       0,
       24577,
       5,
       24577,
       0,
       1,
       24577,
       1,
       1,
       0,
       0},
      {"above 32K reads 0",
       {compute("D", "M", "")},
       0,
       0xFFFF,
       5,
       0xFFFF,
       0,
       1,
       0xFFFF,
       0,
       1,
       0,
       0},
      {"the keyboard is written",
       {compute("M", "1", "")},
       0,
       24576,
       0,
       24576,
       0,
       1,
       24576,
       0,
       1,
       1,
       0},
      {"a write above the keyboard is ignored and counted",
       {compute("M", "D", ""), compute("AM", "D", "")},
       0,
       30000,
       3,
       30000,
       0,
       2,
       3,
       3,
       2,
       0,
       2},
      {"a jump uses A's low 15 bits",
       {compute("", "0", "JMP")},
       0,
       0x8005,
       0,
       0,
       0,
       1,
       0x8005,
       0,
       5,
       0,
       0},
      {"the PC wraps at 32767",
       {compute("D", "D+1", "")},
       32767,
       0,
       4,
       0,
       0,
       1,
       0,
       5,
       0,
       0,
       0},
      {"an @ word at 32767, then the compute word at ROM 0",
       {0x7FFF, compute("D", "A", "")},
       32767,
       0,
       0,
       0,
       0,
       2,
       0x7FFF,
       0x7FFF,
       1,
       0,
       0},
      {"an @ word at 32766 and a compute word at 32767, then ROM 0",
       {100, compute("M", "-1", ""), compute("D", "A", "")},
       32766,
       0,
       0,
       100,
       0,
       3,
       100,
       100,
       1,
       0xFFFF,
       0},
      {"a run that ends after ROM 0's @ word, past the wrap",
       {100, compute("M", "-1", ""), 5, compute("D", "A", "")},
       32766,
       0,
       0,
       100,
       0,
       3,
       5,
       0,
       1,
       0xFFFF,
       0},
      {"@32767 sets A to 32767",
       {0x7FFF},
       0,
       0,
       0,
       0,
       0,
       1,
       0x7FFF,
       0,
       1,
       0,
       0},
      {"a jump into the second word of a pair",
       {7, compute("D", "D+1", ""), 1, compute("", "0", "JMP")},
       0,
       0,
       0,
       0,
       0,
       8,
       1,
       3,
       2,
       0,
       0},
      {"a conditional jump not taken",
       {compute("", "D", "JGT")},
       0,
       40,
       0,
       0,
       0,
       1,
       40,
       0,
       1,
       0,
       0},
      {"a conditional jump taken on the 16-bit sign",
       {compute("", "D", "JLT")},
       0,
       40,
       0x8000,
       0,
       0,
       1,
       40,
       0x8000,
       40,
       0,
       0},
      {"D+A wraps at 16 bits",
       {compute("D", "D+A", "")},
       0,
       1,
       0xFFFF,
       0,
       0,
       1,
       1,
       0,
       1,
       0,
       0},
  };
  for (const auto& fact : FACTS) {
    SCOPED_TRACE(fact.fact);
    Machine fast, plain;
    std::vector<uint16_t> rom(fact.at + fact.words.size() > CPU_ROM_WORDS
                                  ? CPU_ROM_WORDS
                                  : fact.at + fact.words.size());
    for (size_t i = 0; i < fact.words.size(); ++i)
      rom[(fact.at + i) % CPU_ROM_WORDS] = fact.words[i];
    for (Cpu* cpu : {fast.cpu, plain.cpu}) {
      cpu_load(cpu, rom.data(), rom.size());
      cpu_set_ram(cpu, fact.m_address, fact.m);
      cpu_set_a(cpu, fact.a);
      cpu_set_d(cpu, fact.d);
      cpu_set_pc(cpu, fact.at);
    }
    cpu_run(fast.cpu, fact.ticks);
    step_plain(plain.cpu, static_cast<int>(fact.ticks));
    for (const Cpu* cpu : {fast.cpu, plain.cpu}) {
      EXPECT_EQ(cpu->a, fact.expect_a);
      EXPECT_EQ(cpu->d, fact.expect_d);
      EXPECT_EQ(cpu->pc, fact.expect_pc);
      EXPECT_EQ(cpu_ram(cpu, fact.m_address), fact.expect_m);
      EXPECT_EQ(cpu->ignored_writes, fact.expect_ignored);
      EXPECT_EQ(cpu->time, fact.ticks);
    }
  }
}

// The ALU on the 28 documented computations, with results worked out by
// hand: D=7, A=3, M=12, and values that carry into and out of bit 15.
TEST(Cpu, AluOfTheDocumentedComputations) {
  const struct {
    const char* comp;
    uint16_t d, a, m, out;
  } ROWS[] = {
      {"0", 7, 3, 12, 0},
      {"1", 7, 3, 12, 1},
      {"-1", 7, 3, 12, 0xFFFF},
      {"D", 7, 3, 12, 7},
      {"A", 7, 3, 12, 3},
      {"!D", 7, 3, 12, 0xFFF8},
      {"!A", 7, 3, 12, 0xFFFC},
      {"-D", 7, 3, 12, 0xFFF9},
      {"-A", 7, 3, 12, 0xFFFD},
      {"D+1", 7, 3, 12, 8},
      {"A+1", 7, 3, 12, 4},
      {"D-1", 7, 3, 12, 6},
      {"A-1", 7, 3, 12, 2},
      {"D+A", 7, 3, 12, 10},
      {"D-A", 7, 3, 12, 4},
      {"A-D", 7, 3, 12, 0xFFFC},
      {"D&A", 7, 3, 12, 3},
      {"D|A", 7, 3, 12, 7},
      {"M", 7, 3, 12, 12},
      {"!M", 7, 3, 12, 0xFFF3},
      {"-M", 7, 3, 12, 0xFFF4},
      {"M+1", 7, 3, 12, 13},
      {"M-1", 7, 3, 12, 11},
      {"D+M", 7, 3, 12, 19},
      {"D-M", 7, 3, 12, 0xFFFB},
      {"M-D", 7, 3, 12, 5},
      {"D&M", 7, 3, 12, 4},
      {"D|M", 7, 3, 12, 15},
      {"D+A", 0x7FFF, 1, 0, 0x8000},
      {"-D", 0x8000, 1, 0, 0x8000},
      {"D-M", 0x8000, 2, 1, 0x7FFF},
      {"M+1", 0, 2, 0xFFFF, 0},
      {"A-1", 0, 0, 0, 0xFFFF},
      {"!D", 0x00FF, 0, 0, 0xFF00},
      {"D&A", 0xF0F0, 0x3C3C, 0, 0x3030},
      {"D|M", 0xF0F0, 2, 0x0F0F, 0xFFFF},
  };
  for (const auto& row : ROWS) {
    SCOPED_TRACE(std::string(row.comp) + " D=" + std::to_string(row.d));
    const uint16_t word = compute("D", row.comp, "");
    Machine fast, plain;
    for (Cpu* cpu : {fast.cpu, plain.cpu}) {
      cpu_load(cpu, &word, 1);
      cpu_set_ram(cpu, row.a, row.m);
      cpu_set_a(cpu, row.a);
      cpu_set_d(cpu, row.d);
    }
    cpu_run(fast.cpu, 1);
    cpu_step_plain(plain.cpu);
    EXPECT_EQ(fast.cpu->d, row.out);
    EXPECT_EQ(plain.cpu->d, row.out);
  }
}

// Who wrote each word: the tick after the instruction, from 1, and its ROM
// address; a write from outside clears it.
TEST(Cpu, WritersAndTheClock) {
  const uint16_t program[] = {
      5,                        // 0: @5
      compute("M", "1", ""),    // 1: M=1
      compute("D", "M+1", ""),  // 2: D=M+1
      6,                        // 3: @6
      compute("AM", "D", ""),   // 4: AM=D, A is 2 afterwards
  };
  Machine fast, plain;
  for (Cpu* cpu : {fast.cpu, plain.cpu})
    cpu_load(cpu, program, 5);
  cpu_run(fast.cpu, 5);
  step_plain(plain.cpu, 5);
  for (Cpu* cpu : {fast.cpu, plain.cpu}) {
    EXPECT_EQ(cpu->time, 5u);
    EXPECT_EQ(writer_text(cpu->ram_writer[5]), "2@1");
    EXPECT_EQ(writer_text(cpu->d_writer), "3@2");
    EXPECT_EQ(writer_text(cpu->ram_writer[6]), "5@4");
    EXPECT_EQ(writer_text(cpu->a_writer), "5@4");
    EXPECT_EQ(cpu->a, 2);
    EXPECT_EQ(writer_text(cpu->ram_writer[7]), "0@0");
    cpu_set_ram(cpu, 5, 9);
    cpu_set_a(cpu, 1);
    cpu_set_d(cpu, 1);
    EXPECT_EQ(writer_text(cpu->ram_writer[5]), "0@0");
    EXPECT_EQ(writer_text(cpu->a_writer), "0@0");
    EXPECT_EQ(writer_text(cpu->d_writer), "0@0");
    EXPECT_EQ(cpu_ram(cpu, 5), 9);
    EXPECT_EQ(cpu_ram(cpu, 24577), 0);
    cpu_set_ram(cpu, 24577, 9);
    EXPECT_EQ(cpu_ram(cpu, 24577), 0);
    cpu_set_pc(cpu, 0x8001);
    EXPECT_EQ(cpu->pc, 1);
  }
  // Runs of no ticks change nothing.
  cpu_run(fast.cpu, 0);
  EXPECT_EQ(fast.cpu->time, 5u);
}

// A program loaded after a longer one leaves the rest of ROM zero, and
// the loop runs what was loaded last.
TEST(Cpu, LoadClearsTheRestOfRom) {
  Machine machine;
  std::vector<uint16_t> long_program(CPU_ROM_WORDS + 10,
                                     compute("D", "D+1", ""));
  cpu_load(machine.cpu, long_program.data(), long_program.size());
  cpu_run(machine.cpu, 40000);
  EXPECT_EQ(machine.cpu->d, 40000);
  const uint16_t short_program[] = {compute("D", "D-1", "")};
  cpu_load(machine.cpu, short_program, 1);
  EXPECT_EQ(machine.cpu->rom[1], 0);
  cpu_set_pc(machine.cpu, 0);
  cpu_run(machine.cpu, 3);
  EXPECT_EQ(machine.cpu->d, 39999);
  EXPECT_EQ(machine.cpu->a, 0);
  EXPECT_EQ(machine.cpu->pc, 3);
}

// The common forms say what their bits are, and no two share bits.
TEST(Cpu, CommonFormsAreSpeltAsTheyAreEncoded) {
  int count;
  const CpuForm* forms = cpu_forms(&count);
  std::set<uint16_t> seen;
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(forms[i].text);
    EXPECT_EQ(word_text(0xE000 | forms[i].bits), forms[i].text);
    EXPECT_TRUE(seen.insert(forms[i].bits).second);
  }
}

}  // namespace

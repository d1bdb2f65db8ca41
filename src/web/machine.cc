#include "web/web.h"

#include <cstdlib>
#include <cstring>

#include "cpu/cpu.h"

// The machine a page steps and runs: the runner's machine, with the stops
// a person sets on it.
struct WebMachine {
  Cpu* cpu;
  uint8_t breakpoint[CPU_ROM_WORDS];  // 1: stop before running this word
  int32_t breakpoints;                // how many are set
  int32_t watch;                      // a RAM word to stop on; -1 for none
};

// The registers by the numbers the module's script uses.
enum MachineRegister { REGISTER_A = 0, REGISTER_D = 1, REGISTER_PC = 2 };

// Why a run ended.
enum MachineStop { STOP_TICKS = 0, STOP_BREAKPOINT = 1, STOP_WATCH = 2 };

WebMachine* tolvar_machine_new() {
  WebMachine* machine =
      static_cast<WebMachine*>(std::calloc(1, sizeof(WebMachine)));
  if (machine == nullptr) return nullptr;
  machine->cpu = cpu_new();
  if (machine->cpu == nullptr) {
    std::free(machine);
    return nullptr;
  }
  machine->watch = -1;
  return machine;
}

void tolvar_machine_free(WebMachine* machine) {
  if (machine == nullptr) return;
  cpu_free(machine->cpu);
  std::free(machine);
}

void tolvar_machine_load(WebMachine* machine, const uint16_t* words,
                         int count) {
  cpu_load(machine->cpu, words, static_cast<size_t>(count));
}

void tolvar_machine_reset(WebMachine* machine) {
  Cpu* cpu = machine->cpu;
  std::memset(cpu->ram, 0, sizeof cpu->ram);
  std::memset(cpu->ram_writer, 0, sizeof cpu->ram_writer);
  cpu_set_a(cpu, 0);
  cpu_set_d(cpu, 0);
  cpu_set_pc(cpu, 0);
  cpu->time = 0;
  cpu->ignored_writes = 0;
}

uint16_t* tolvar_machine_ram(WebMachine* machine) {
  return machine->cpu->ram;
}

uint16_t* tolvar_machine_rom(WebMachine* machine) {
  return machine->cpu->rom;
}

int tolvar_machine_get(const WebMachine* machine, int which) {
  const Cpu* cpu = machine->cpu;
  if (which == REGISTER_A) return cpu->a;
  if (which == REGISTER_D) return cpu->d;
  return cpu->pc;
}

void tolvar_machine_set(WebMachine* machine, int which, int value) {
  const uint16_t word = static_cast<uint16_t>(value);
  if (which == REGISTER_A) cpu_set_a(machine->cpu, word);
  if (which == REGISTER_D) cpu_set_d(machine->cpu, word);
  if (which == REGISTER_PC) cpu_set_pc(machine->cpu, word);
}

double tolvar_machine_time(const WebMachine* machine) {
  return static_cast<double>(machine->cpu->time);
}

void tolvar_machine_step(WebMachine* machine, double ticks) {
  if (ticks >= 1) cpu_run(machine->cpu, static_cast<uint64_t>(ticks));
}

void tolvar_machine_break(WebMachine* machine, int pc, int on) {
  uint8_t& set = machine->breakpoint[pc & CPU_PC_MASK];
  machine->breakpoints += (on != 0) - set;
  set = on != 0;
}

void tolvar_machine_clear_breaks(WebMachine* machine) {
  std::memset(machine->breakpoint, 0, sizeof machine->breakpoint);
  machine->breakpoints = 0;
}

void tolvar_machine_watch(WebMachine* machine, int address) {
  machine->watch =
      address >= 0 && address < static_cast<int>(CPU_RAM_WORDS) ? address : -1;
}

// One word at a time, looking at the stops after each: the decoded run
// cannot stop inside its loop, and a run with stops is a person's.
static int run_watched(WebMachine* machine, uint64_t ticks, uint64_t* ran) {
  Cpu* cpu = machine->cpu;
  const int32_t watch = machine->watch;
  uint16_t watched = watch < 0 ? 0 : cpu->ram[watch];
  for (*ran = 0; *ran < ticks;) {
    // The word the run starts on is run, so that Run goes on from a stop.
    if (*ran > 0 && machine->breakpoint[cpu->pc & CPU_PC_MASK])
      return STOP_BREAKPOINT;
    cpu_step_plain(cpu);
    ++*ran;
    if (watch >= 0 && cpu->ram[watch] != watched) return STOP_WATCH;
  }
  return STOP_TICKS;
}

int tolvar_machine_run(WebMachine* machine, double ticks, double* ran) {
  const uint64_t most = ticks >= 1 ? static_cast<uint64_t>(ticks) : 0;
  if (machine->watch < 0 && machine->breakpoints == 0) {
    cpu_run(machine->cpu, most);
    *ran = static_cast<double>(most);
    return STOP_TICKS;
  }
  uint64_t count = 0;
  const int stop = run_watched(machine, most, &count);
  *ran = static_cast<double>(count);
  return stop;
}

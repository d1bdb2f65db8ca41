#ifndef WEB_WEB_H_
#define WEB_WEB_H_

// The browser build's entry: one run of the command line from memory, its
// every text kept for the page, through functions a script can call.

#include <cstddef>
#include <cstdint>

extern "C" {

// Runs the assembly of size bytes of source with the options of a JSON
// object ({"name", "listing", "warn", "maxErrors", "referenceName",
// "profile", "map"}, each as the module's script has checked it) and the
// reference_size bytes of reference (nullptr for none, as without
// --check), as the command line would, and returns its exit status: 0, 1
// when the reference differs, 255 on a failure.
int tolvar_assemble(const char* source, int size, const char* options,
                    const char* reference, int reference_size);

// What the last run wrote there, by kind, from 0 to tolvar_output_count()
// less 1; "" for what it did not write.
int tolvar_output_count();
const char* tolvar_output(int kind);
int tolvar_output_size(int kind);

// The name a script knows an output by ("hack", "listing", "compare",
// "profile", "diagnostics", "map", "records"): the last three are JSON
// documents.
const char* tolvar_output_name(int kind);

// What is wrong with size bytes of reference named name, as --check would
// say it; "" when it is an object file.
const char* tolvar_reference_problem(const char* reference, int size,
                                     const char* name);

// Bytes the allocator has handed out and not had back, to hold memory flat
// over many runs.
int tolvar_memory_in_use();

// The assembly of size bytes of source with its trace on (steps.cc), for
// the page to show step by step: returns 0, or 255 when it has errors,
// and keeps one JSON document of each line's word as the pass left it,
// the pass's steps and resolution's.
int tolvar_steps(const char* source, int size);
const char* tolvar_steps_output();
int tolvar_steps_output_size();

// A machine for a page to step and run (machine.cc): the test scripts'
// machine, with breakpoints and a watch on a RAM word. The registers are
// named by number: 0 A, 1 D, 2 PC.
struct WebMachine;
// A machine with ROM, RAM, registers and clock zero; nullptr without memory.
WebMachine* tolvar_machine_new();
void tolvar_machine_free(WebMachine* machine);
// count words into ROM from 0, the rest zero; RAM and registers kept.
void tolvar_machine_load(WebMachine* machine, const uint16_t* words, int count);
// RAM, registers, the clock and who wrote each word back to zero; ROM and
// the stops kept.
void tolvar_machine_reset(WebMachine* machine);
// The machine's own words, for a script to read and write in place.
uint16_t* tolvar_machine_ram(WebMachine* machine);
uint16_t* tolvar_machine_rom(WebMachine* machine);
int tolvar_machine_get(const WebMachine* machine, int which);
void tolvar_machine_set(WebMachine* machine, int which, int value);
double tolvar_machine_time(const WebMachine* machine);
// Runs ticks instructions, stopping at nothing.
void tolvar_machine_step(WebMachine* machine, double ticks);
void tolvar_machine_break(WebMachine* machine, int pc, int on);
void tolvar_machine_clear_breaks(WebMachine* machine);
// Stops a run after an instruction that changes RAM[address]; -1: none.
void tolvar_machine_watch(WebMachine* machine, int address);
// Runs up to ticks instructions, *ran of them, and says why it ended: 0
// all were run, 1 the PC reached a breakpoint (not on the first word), 2
// the watched word changed.
int tolvar_machine_run(WebMachine* machine, double ticks, double* ran);

// A test script from memory (script.cc). Each file the script may name is
// given first, by name, as the script names it, after tolvar_test_begin,
// which forgets the files of a run that did not end; the next run takes
// them.
void tolvar_test_begin();
void tolvar_test_file(const char* name, const char* bytes, int size);
// Runs the script name, of size bytes of text, as `tolvar --test` would
// with --max-ticks, -q and the form of its errors (0 classic, 1 gnu, 2
// json), and returns the exit status --test gives: 0, 1 or 255.
int tolvar_test(const char* name, const char* text, int size, double max_ticks,
                int quiet, int form);
// What the last run gave, by kind, as the outputs of tolvar_assemble:
// "stdout", "stderr", "out", "outName", "outcome", "results", "junit".
// The files size bytes of script name, one a line: "load NAME",
// "compare-to NAME" or "output-file NAME", in the order the commands come,
// those in blocks among them; none past an error of the script.
const char* tolvar_test_names(const char* text, int size);
int tolvar_test_output_count();
const char* tolvar_test_output(int kind);
int tolvar_test_output_size(int kind);
const char* tolvar_test_output_name(int kind);
}

#endif  // WEB_WEB_H_

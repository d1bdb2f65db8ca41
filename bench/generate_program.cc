// Writes a deterministic Hack program shaped like VM-translator output:
// stack runs, function and return labels, statics, variables, forward and
// backward jumps, comments, blank lines and indentation.
//
//   generate_program LINES > prog.asm
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Prints Hack assembly to standard output until a line budget runs out. The generators emit
// through line, which counts what it prints and drops text once the budget is spent, so none of
// them checks it. main writes the bootstrap, then function after function, each a run of random
// statements whose labels combine the Writer's current function with a shared serial. All random
// choices draw from this one state, so adding or reordering a draw changes the choices after it.
uint32_t random_state = 12345;

// A fixed linear congruential generator, so every run writes the same file.
uint32_t next_random(uint32_t bound) {
  random_state = random_state * 1103515245u + 12345u;
  // The low bits of such a generator repeat with short periods, so eight are shifted out before
  // the remainder. The first draw takes the state to 3554416254, which shifts to 13884438 and with
  // bound 40 gives 38.
  return (random_state >> 8) % bound;
}

struct Writer {
  long lines_left;
  long label_serial;
  std::string function;
  std::string file_name;
};

void line(Writer* w, const char* text) {
  if (w->lines_left <= 0) return;
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  w->lines_left -= 1;
}

__attribute__((format(printf, 2, 3))) void linef(Writer* w, const char* fmt,
                                                 ...) {
  char text[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  line(w, text);
}

void push_d(Writer* w) {
  line(w, "    @SP");
  line(w, "    A=M");
  line(w, "    M=D");
  line(w, "    @SP");
  line(w, "    M=M+1");
}

// Leaves A on the popped slot, which binary_op and compare rely on: with SP at 258, D gets
// RAM[257] and their A=A-1 reaches the other operand at 256.
void pop_d(Writer* w) {
  line(w, "    @SP");
  line(w, "    AM=M-1");
  line(w, "    D=M");
}

void push_constant(Writer* w) {
  // Stays within 0 to 32767, the range an A-instruction can load.
  const long value = next_random(32768);
  linef(w, "// push constant %ld", value);
  linef(w, "    @%ld", value);
  line(w, "    D=A");
  push_d(w);
}

void push_segment(Writer* w, const char* segment) {
  const long index = next_random(8);
  linef(w, "// push %s %ld", segment, index);
  linef(w, "    @%s", segment[0] == 'l' ? "LCL" : "ARG");
  line(w, "    D=M");
  linef(w, "    @%ld", index);
  line(w, "    A=D+A");
  line(w, "    D=M");
  push_d(w);
}

void static_access(Writer* w) {
  const long index = next_random(12);
  linef(w, "// pop static %ld", index);
  pop_d(w);
  linef(w, "\t@%s.%ld", w->file_name.c_str(), index);
  line(w, "\tM=D");
}

void binary_op(Writer* w) {
  static const char* const ops[] = {"M=D+M", "M=M-D", "M=D&M", "M=D|M"};
  line(w, "// add");
  pop_d(w);
  line(w, "    A=A-1");
  line(w, ops[next_random(4)]);
}

void compare(Writer* w) {
  static const char* const jumps[] = {"JEQ", "JGT", "JLT"};
  // The serial is never reset and serves compare, loop and call alike, so no two labels built from
  // it collide.
  const long serial = w->label_serial++;
  const char* fn = w->function.c_str();
  line(w, "// eq");
  pop_d(w);
  line(w, "    A=A-1");
  line(w, "    D=M-D");
  // True is stored first: a taken jump keeps it, otherwise 0 overwrites it. Loading the label
  // changes A, so the slot's address is then taken from SP again.
  line(w, "    M=-1");
  linef(w, "    @%s$cmp.%ld", fn, serial);
  linef(w, "    D;%s", jumps[next_random(3)]);
  line(w, "    @SP");
  line(w, "    A=M-1");
  line(w, "    M=0");
  linef(w, "(%s$cmp.%ld)", fn, serial);
}

void scratch_variable(Writer* w) {
  static const char* const names[] = {"temp_frame", "temp_return", "scratch",
                                      "swap"};
  line(w, "");
  pop_d(w);
  linef(w, "    @%s", names[next_random(4)]);
  line(w, "    M=D    // keep it for later");
}

void loop(Writer* w) {
  const long serial = w->label_serial++;
  const char* fn = w->function.c_str();
  linef(w, "(%s$loop.%ld)", fn, serial);
  push_constant(w);
  pop_d(w);
  linef(w, "    @%s$end.%ld", fn, serial);
  line(w, "    D;JEQ");
  binary_op(w);
  linef(w, "    @%s$loop.%ld", fn, serial);
  line(w, "    0;JMP");
  linef(w, "(%s$end.%ld)", fn, serial);
}

void call(Writer* w) {
  const long serial = w->label_serial++;
  const char* fn = w->function.c_str();
  line(w, "// call Sys.helper 2");
  linef(w, "    @%s$ret.%ld", fn, serial);
  line(w, "    D=A");
  push_d(w);
  static const char* const frame[] = {"LCL", "ARG", "THIS", "THAT"};
  for (const char* pointer : frame) {
    linef(w, "    @%s", pointer);
    line(w, "    D=M");
    push_d(w);
  }
  line(w, "    @Sys.helper");
  line(w, "    0;JMP");
  linef(w, "(%s$ret.%ld)", fn, serial);
}

void statement(Writer* w) {
  switch (next_random(8)) {
  case 0:
    push_constant(w);
    break;
  case 1:
    push_segment(w, "local");
    break;
  case 2:
    push_segment(w, "argument");
    break;
  case 3:
    static_access(w);
    break;
  case 4:
    binary_op(w);
    break;
  case 5:
    compare(w);
    break;
  case 6:
    call(w);
    break;
  default:
    next_random(2) ? loop(w) : scratch_variable(w);
  }
}

void function(Writer* w, long index) {
  static const char* const classes[] = {"Main", "Foo",      "Screen", "Memory",
                                        "Math", "Keyboard", "Output"};
  w->file_name = classes[index % 7];
  // The class name comes round every seven functions, but the index keeps the labels apart: 0
  // gives Main.f0 and 7 gives Main.f7, which share the statics Main.0 to Main.11.
  w->function = w->file_name + ".f" + std::to_string(index);
  line(w, "");
  linef(w, "// function %s 2", w->function.c_str());
  linef(w, "(%s)", w->function.c_str());
  // Gives 20 to 59 statements, drawn once before the first of them.
  for (long n = 20 + next_random(40); n > 0; --n)
    statement(w);
  line(w, "// return");
  line(w, "    @LCL");
  line(w, "    D=M");
  line(w, "    @R13");
  line(w, "    M=D");
  line(w, "    @R13");
  line(w, "    A=M-1");
  line(w, "    0;JMP");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: generate_program LINES\n", stderr);
    return 2;
  }
  Writer w{std::atol(argv[1]), 0, "", ""};
  line(&w, "// bootstrap");
  line(&w, "    @256");
  line(&w, "    D=A");
  line(&w, "    @SP");
  line(&w, "    M=D");
  line(&w, "    @Sys.helper");
  line(&w, "    0;JMP");
  line(&w, "(Sys.helper)");
  line(&w, "    @R14");
  line(&w, "    A=M");
  line(&w, "    0;JMP");
  // The budget is tested only between functions; one that exhausts it midway still runs to its
  // end, printing nothing more.
  for (long index = 0; w.lines_left > 0; ++index)
    function(&w, index);
  return 0;
}

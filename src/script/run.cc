#include "script/script.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/fatal.h"
#include "common/text.h"
#include "core/core.h"
#include "cpu/cpu.h"
#include "script/script_internal.h"
#include "translate/translate.h"

// The runner walks the commands in order. A loop of ticktocks alone is
// handed to the machine whole; everything else is done command by command.
// The run ends at the first error, failed comparison or stop.

namespace {

struct CpuFree {
  void operator()(Cpu* cpu) const { cpu_free(cpu); }
};

// The loaded program: its words' source lines, for explaining a value.
struct Program {
  std::string name;
  std::string source;
  std::vector<int64_t> lines;  // by ROM address; empty for an object file
  uint64_t loaded_at;          // the clock when it was loaded
};

struct Run {
  const ScriptFiles* files;
  const ScriptOptions* options;
  OutputFile* out;
  OutputFile* err;
  std::string_view text;
  ScriptResult* result;
  std::unique_ptr<Cpu, CpuFree> cpu;
  Program program;
  std::vector<Program> earlier;  // loaded before it, for older writers
  OutputFile output;
  std::string output_name;
  const ScriptCommand* output_command = nullptr;
  std::vector<std::string> read_names;
  std::vector<std::string> names_to_read;  // by any load or compare-to
  std::vector<OutputColumn> columns;
  size_t row_size = 0;  // the bytes of a row of the columns
  bool comparing = false;
  std::string compare_name;
  std::vector<std::string> expected;
  bool compare_ahead = false;  // whether the script has a compare-to
  std::vector<std::string> before_compare;  // lines written before it
  int64_t lines_written = 0;
  std::vector<int64_t> ram_set_line;  // the script's last set of each word
  int depth = 0;                      // the loops the command running is in
  uint64_t idle = 0;                  // commands run since the clock last moved
  int64_t a_set_line = 0;
  int64_t d_set_line = 0;
  bool ended = false;
};

std::string line_of(std::string_view text, int64_t line) {
  for (int64_t n = 1; n < line; ++n) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return {};
    text.remove_prefix(end + 1);
  }
  std::string_view found = text.substr(0, text.find('\n'));
  if (!found.empty() && found.back() == '\r') found.remove_suffix(1);
  return std::string(found);
}

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

void put_error(Run* run, const std::string& text) {
  output_flush_stream(run->out);
  output_put(run->err, escape_controls_but_line_feeds(text));
  output_flush_stream(run->err);
}

// The error in the run's form; the result keeps its classic line.
void show_error(Run* run, const ScriptDiagnostic& d) {
  const std::string line = line_of(run->text, d.line);
  run->result->outcome = OUTCOME_ERROR;
  run->result->message =
      script_error_text(d, run->result->name, line, SCRIPT_CLASSIC);
  put_error(run,
            script_error_text(d, run->result->name, line, run->options->form));
}

// Ends the run as an error of the script at a command's place.
bool fail_at(Run* run, const ScriptCommand& command, int64_t column,
             ScriptCode code, std::string message) {
  ScriptDiagnostic d{code, command.line, column, 0, std::move(message), {}};
  show_error(run, d);
  run->ended = true;
  return false;
}

ProgramPlace place_in(const Program& program, uint16_t pc) {
  ProgramPlace place{pc, program.name, 0, {}};
  const std::vector<int64_t>& lines = program.lines;
  if (pc >= lines.size() || lines[pc] == 0) return place;
  place.line = lines[pc];
  place.text = trimmed(line_of(program.source, place.line));
  return place;
}

ProgramPlace place_of(const Run* run, uint16_t pc) {
  return place_in(run->program, pc);
}

// A word written before the last load was written by the program then in
// ROM: the last one loaded before that tick (ticks count from 1).
const Program& program_at(const Run* run, uint64_t tick) {
  if (tick > run->program.loaded_at) return run->program;
  for (size_t i = run->earlier.size(); i > 0; --i)
    if (tick > run->earlier[i - 1].loaded_at) return run->earlier[i - 1];
  static const Program NONE{};
  return NONE;
}

// ---- Loading a program.

// Lines of 16 binary digits, LF or CR LF; a last line may lack its end.
bool read_object(Run* run, const ScriptCommand& command,
                 const std::string& bytes, std::vector<uint16_t>* words) {
  const std::vector<std::string> lines = script_compare_lines(bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    uint16_t word = 0;
    bool good = line.size() == 16;
    for (size_t bit = 0; good && bit < 16; ++bit) {
      good = line[bit] == '0' || line[bit] == '1';
      word = static_cast<uint16_t>((word << 1) | (line[bit] - '0'));
    }
    if (!good)
      return fail_at(run, command, command.argument_column, SCRIPT_BAD_OBJECT,
                     "line " + std::to_string(i + 1) + " of \"" + command.text +
                         "\" is not 16 binary digits");
    words->push_back(word);
  }
  return true;
}

// The assembler's own messages for the program, under its name.
std::string program_errors(const Run* run, ScriptForm form) {
  if (form == SCRIPT_JSON) return diagnostics_json(run->program.name.c_str());
  const bool gnu = form == SCRIPT_GNU;
  std::string text;
  Parser lines;
  parser_open(&lines, analysis_source());
  for (const Diagnostic& d : analysis_diagnostics()) {
    if (!gnu) text += run->program.name + ": ";
    if (d.line == 0) {
      append_shown_unplaced(&text, d, gnu);
      continue;
    }
    const bool read = parser_read_to(&lines, d.line);
    append_shown_diagnostic(&text, d, read ? parser_line_text(&lines) : "", gnu,
                            run->program.name);
  }
  return text;
}

// Assembled in memory as the command line's default run would, with the
// records of each word's line.
bool assemble(Run* run, std::vector<uint16_t>* words) {
  AnalysisOptions analysis{};
  analysis.max_errors = 1;
  analysis.record = true;
  analysis_reset();
  analyse(source_text(run->program.source), analysis);
  if (analysis_failed()) {
    put_error(run, program_errors(run, run->options->form));
    run->result->outcome = OUTCOME_ERROR;
    run->result->message = program_errors(run, SCRIPT_CLASSIC);
    run->ended = true;
    return false;
  }
  const size_t size = code_size();
  const int* code = code_words();
  WordLines cursor;
  for (size_t address = 0; address < size; ++address) {
    words->push_back(static_cast<uint16_t>(code[address]));
    run->program.lines.push_back(word_lines_at(&cursor, address));
  }
  return true;
}

bool ends_with(const std::string& text, const char* end) {
  const size_t n = std::char_traits<char>::length(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

bool read_file(Run* run, const ScriptCommand& command, std::string* bytes) {
  std::string reason;
  if (run->files->read(run->files->context, command.text, bytes, &reason)) {
    run->read_names.push_back(command.text);
    return true;
  }
  return fail_at(run, command, command.argument_column, SCRIPT_CANNOT_READ,
                 "cannot read \"" + command.text + "\": " + reason);
}

bool load(Run* run, const ScriptCommand& command) {
  if (!run->program.name.empty())
    run->earlier.push_back(std::move(run->program));
  run->program = Program{command.text, {}, {}, run->cpu->time};
  if (!read_file(run, command, &run->program.source)) return false;
  std::vector<uint16_t> words;
  const bool good = ends_with(command.text, ".hack")
                        ? read_object(run, command, run->program.source, &words)
                        : assemble(run, &words);
  if (!good) return false;
  if (words.size() > CPU_ROM_WORDS)
    return fail_at(
        run, command, command.argument_column, SCRIPT_PROGRAM_TOO_LARGE,
        "\"" + command.text + "\" has " + std::to_string(words.size()) +
            " words and the ROM holds 32768");
  cpu_load(run->cpu.get(), words.data(), words.size());
  return true;
}

// ---- The output file and the comparison.

bool close_output(Run* run) {
  if (!output_is_open(&run->output)) return true;
  const int error = output_close(&run->output);
  if (error == 0) return true;
  run->files->discard(run->files->context, run->output_name);
  // A write that failed outweighs a comparison that failed: the file the
  // comparison was about is not there.
  const ScriptCommand& command = *run->output_command;
  return fail_at(
      run, command, command.argument_column, SCRIPT_CANNOT_WRITE,
      "cannot write \"" + run->output_name + "\": " + std::strerror(error));
}

bool open_output(Run* run, const ScriptCommand& command) {
  if (!close_output(run)) return false;
  // A file the script reads later would be emptied before it is read.
  const std::vector<std::string>& read = run->read_names;
  const std::vector<std::string>& later = run->names_to_read;
  if (std::find(read.begin(), read.end(), command.text) != read.end() ||
      std::find(later.begin(), later.end(), command.text) != later.end() ||
      command.text == run->result->name)
    return fail_at(
        run, command, command.argument_column, SCRIPT_SAME_FILE,
        "cannot write \"" + command.text + "\": the script reads it");
  std::string reason;
  if (!run->files->create(run->files->context, command.text, &run->output,
                          &reason))
    return fail_at(run, command, command.argument_column, SCRIPT_CANNOT_WRITE,
                   "cannot write \"" + command.text + "\": " + reason);
  run->output_name = command.text;
  run->output_command = &command;
  return true;
}

// Who last wrote the value of a column.
void find_writer(const Run* run, const ScriptValue& value,
                 ScriptFailure* failure) {
  const Cpu* cpu = run->cpu.get();
  const CpuWriter* writer = nullptr;
  int64_t set_line = 0;
  failure->writer = WRITER_UNKNOWN;
  if (value.kind == VALUE_RAM) {
    writer = &cpu->ram_writer[value.number];
    set_line = run->ram_set_line[static_cast<size_t>(value.number)];
  } else if (value.kind == VALUE_A) {
    writer = &cpu->a_writer;
    set_line = run->a_set_line;
  } else if (value.kind == VALUE_D) {
    writer = &cpu->d_writer;
    set_line = run->d_set_line;
  }
  if (writer == nullptr) return;
  if (writer->tick != 0) {
    failure->writer = WRITER_PROGRAM;
    failure->writer_tick = writer->tick;
    failure->writer_place = place_in(program_at(run, writer->tick), writer->pc);
    return;
  }
  failure->writer = set_line != 0 ? WRITER_SCRIPT : WRITER_NONE;
  failure->set_line = set_line;
}

void fail_comparison(Run* run, int64_t line, std::string_view written,
                     int cell) {
  ScriptFailure& f = run->result->failure;
  f.line = line;
  f.compare_file = run->compare_name;
  f.missing_expected = line > static_cast<int64_t>(run->expected.size());
  f.missing_written = !f.missing_expected && line > run->lines_written;
  if (!f.missing_expected) f.expected = run->expected[line - 1];
  f.written = std::string(written);
  f.tick = run->cpu->time;
  f.at = place_of(run, run->cpu->pc);
  f.writer = WRITER_UNKNOWN;
  if (cell >= 0 && static_cast<size_t>(cell) < run->columns.size()) {
    const OutputColumn& column = run->columns[static_cast<size_t>(cell)];
    f.column = column.name;
    f.expected_cell = script_row_cell(f.expected, cell);
    f.written_cell = script_row_cell(f.written, cell);
    find_writer(run, column.value, &f);
  }
  run->result->outcome = OUTCOME_FAILED;
  run->ended = true;
}

// A header line names no value: nothing wrote it.
void compare_line(Run* run, int64_t number, std::string_view line,
                  bool unnamed) {
  if (number > static_cast<int64_t>(run->expected.size())) {
    fail_comparison(run, number, line, -1);
    return;
  }
  int cell = -1;
  if (script_line_matches(run->expected[number - 1], line, &cell)) {
    run->result->lines_compared += 1;
    return;
  }
  fail_comparison(run, number, line, unnamed ? -1 : cell);
}

bool write_line(Run* run, const std::string& line, bool header) {
  if (output_is_open(&run->output)) {
    output_put(&run->output, line);
    output_put_char(&run->output, '\n');
  }
  run->lines_written += 1;
  if (run->comparing)
    compare_line(run, run->lines_written, line, header);
  else if (run->compare_ahead)
    run->before_compare.push_back(line);
  return !run->ended;
}

bool compare_to(Run* run, const ScriptCommand& command) {
  std::string bytes;
  if (!read_file(run, command, &bytes)) return false;
  run->expected = script_compare_lines(bytes);
  run->compare_name = command.text;
  run->comparing = true;
  run->result->lines_compared = 0;
  // The columns of a line written before may have changed since: such a
  // line is compared without naming one.
  const std::vector<std::string> before = std::move(run->before_compare);
  for (size_t i = 0; i < before.size() && !run->ended; ++i)
    compare_line(run, static_cast<int64_t>(i + 1), before[i], true);
  return !run->ended;
}

int64_t value_of(const Run* run, const ScriptValue& value) {
  const Cpu* cpu = run->cpu.get();
  switch (value.kind) {
  case VALUE_A:
    return cpu->a;
  case VALUE_D:
    return cpu->d;
  case VALUE_PC:
    return cpu->pc;
  case VALUE_RAM:
    return cpu_ram(cpu, static_cast<uint32_t>(value.number));
  case VALUE_TIME:
    return static_cast<int64_t>(cpu->time);
  default:
    return value.number;
  }
}

bool output_row(Run* run, const ScriptCommand& command) {
  if (run->columns.empty())
    return fail_at(run, command, command.column, SCRIPT_OUTPUT_WITHOUT_LIST,
                   "output comes before any output-list");
  std::string row = "|";
  row.reserve(run->row_size);
  for (const OutputColumn& column : run->columns) {
    script_append_cell(&row, column, value_of(run, column.value));
    row += '|';
  }
  return write_line(run, row, false);
}

bool output_list(Run* run, const ScriptCommand& command) {
  run->columns = command.columns;
  run->row_size = 1;
  for (const OutputColumn& column : run->columns)
    run->row_size +=
        static_cast<size_t>(column.left + column.width + column.right) + 1;
  std::string row = "|";
  for (const OutputColumn& column : run->columns)
    row += script_header_cell(column) + "|";
  return write_line(run, row, true);
}

// ---- The machine.

void set(Run* run, const ScriptCommand& command) {
  Cpu* cpu = run->cpu.get();
  switch (command.target.kind) {
  case VALUE_A:
    cpu_set_a(cpu, command.value);
    run->a_set_line = command.line;
    break;
  case VALUE_D:
    cpu_set_d(cpu, command.value);
    run->d_set_line = command.line;
    break;
  case VALUE_PC:
    cpu_set_pc(cpu, command.value & CPU_PC_MASK);
    break;
  default: {
    const uint32_t address = static_cast<uint32_t>(command.target.number);
    cpu_set_ram(cpu, address, command.value);
    run->ram_set_line[address] = command.line;
  }
  }
}

void stop(Run* run, const std::string& why) {
  run->result->outcome = OUTCOME_STOPPED;
  run->result->message = "stopped after " + why;
  run->ended = true;
}

// Runs ticks instructions, or as many as the budget leaves.
bool tick(Run* run, uint64_t ticks) {
  Cpu* cpu = run->cpu.get();
  const uint64_t budget = run->options->max_ticks;
  const uint64_t left = cpu->time < budget ? budget - cpu->time : 0;
  cpu_run(cpu, std::min(ticks, left));
  if (ticks <= left) return true;
  stop(run, std::to_string(budget) + " ticks");
  return false;
}

bool run_commands(Run* run, const std::vector<ScriptCommand>& commands);

// Commands that run no ticktock still count, so that a loop of outputs
// or sets alone ends too, however its loops nest and however long its
// body: run->idle counts the commands a loop and the loops in it have run
// since the clock last moved (a pass of an empty body as one). Each loop
// at the script's top starts the count anew, so that finite loops there
// do not add up to a stop.
bool run_pass(Run* run, const ScriptCommand& loop) {
  const uint64_t before = run->cpu->time;
  ++run->depth;
  const bool ran = run_commands(run, loop.body);
  --run->depth;
  if (!ran) return false;
  if (run->cpu->time != before) {
    run->idle = 0;
    return true;
  }
  run->idle += std::max<uint64_t>(loop.body.size(), 1);
  if (run->idle < run->options->max_ticks) return true;
  stop(run, std::to_string(run->idle) +
                " commands without a ticktock, in the loop at line " +
                std::to_string(loop.line));
  return false;
}

void begin_loop(Run* run) {
  if (run->depth == 0) run->idle = 0;
}

bool repeat(Run* run, const ScriptCommand& loop) {
  if (loop.ticks > 0) {
    const uint64_t most = UINT64_MAX / loop.ticks;
    const bool endless = loop.forever || loop.count > most;
    return tick(run, endless ? UINT64_MAX : loop.count * loop.ticks);
  }
  begin_loop(run);
  for (uint64_t pass = 0; loop.forever || pass < loop.count; ++pass)
    if (!run_pass(run, loop)) return false;
  return true;
}

// Words compare as signed 16-bit numbers; beside the clock, a number is
// taken as written.
bool holds(const Run* run, const ScriptCommand& loop) {
  int64_t left = value_of(run, loop.left);
  int64_t right = value_of(run, loop.right);
  const bool clock =
      loop.left.kind == VALUE_TIME || loop.right.kind == VALUE_TIME;
  if (!clock) {
    left = static_cast<int16_t>(left & 0xFFFF);
    right = static_cast<int16_t>(right & 0xFFFF);
  }
  switch (loop.op) {
  case OP_NE:
    return left != right;
  case OP_LE:
    return left <= right;
  case OP_GE:
    return left >= right;
  case OP_EQ:
    return left == right;
  case OP_LT:
    return left < right;
  default:
    return left > right;
  }
}

bool run_while(Run* run, const ScriptCommand& loop) {
  begin_loop(run);
  while (holds(run, loop))
    if (!run_pass(run, loop)) return false;
  return true;
}

bool echo(Run* run, const ScriptCommand& command) {
  if (run->options->quiet) return true;
  output_put(run->out, escape_controls(command.text));
  output_put_char(run->out, '\n');
  return true;
}

bool run_command(Run* run, const ScriptCommand& command) {
  switch (command.kind) {
  case COMMAND_LOAD:
    return load(run, command);
  case COMMAND_OUTPUT_FILE:
    return open_output(run, command);
  case COMMAND_COMPARE_TO:
    return compare_to(run, command);
  case COMMAND_OUTPUT_LIST:
    return output_list(run, command);
  case COMMAND_OUTPUT:
    return output_row(run, command);
  case COMMAND_SET:
    set(run, command);
    return true;
  case COMMAND_TICKTOCK:
    return tick(run, 1);
  case COMMAND_REPEAT:
    return repeat(run, command);
  case COMMAND_WHILE:
    return run_while(run, command);
  case COMMAND_ECHO:
    return echo(run, command);
  default:
    return true;
  }
}

bool run_commands(Run* run, const std::vector<ScriptCommand>& commands) {
  for (const ScriptCommand& command : commands)
    if (!run_command(run, command)) return false;
  return true;
}

bool has_compare(const std::vector<ScriptCommand>& commands) {
  for (const ScriptCommand& c : commands)
    if (c.kind == COMMAND_COMPARE_TO || has_compare(c.body)) return true;
  return false;
}

// A compare file with lines still to come fails at the first of them.
void finish(Run* run) {
  if (!run->ended && run->comparing &&
      run->lines_written < static_cast<int64_t>(run->expected.size()))
    fail_comparison(run, run->lines_written + 1, {}, -1);
  close_output(run);
  run->result->ticks = run->cpu->time;
}

}  // namespace

void script_names_read(const std::vector<ScriptCommand>& commands,
                       std::vector<std::string>* names) {
  for (const ScriptCommand& c : commands) {
    if (c.kind == COMMAND_LOAD || c.kind == COMMAND_COMPARE_TO)
      names->push_back(c.text);
    script_names_read(c.body, names);
  }
}

ScriptResult script_run(const std::string& name, std::string_view text,
                        const ScriptFiles& files, const ScriptOptions& options,
                        OutputFile* out, OutputFile* err) {
  ScriptResult result;
  result.name = name;
  Script script;
  script_read(text, &script);
  Run run{};
  run.files = &files;
  run.options = &options;
  run.out = out;
  run.err = err;
  run.text = text;
  run.result = &result;
  if (script.failed) {
    show_error(&run, script.error);
    return result;
  }
  run.cpu.reset(cpu_new());
  if (run.cpu == nullptr) out_of_memory();
  run.ram_set_line.assign(CPU_RAM_WORDS, 0);
  run.compare_ahead = has_compare(script.commands);
  script_names_read(script.commands, &run.names_to_read);
  run_commands(&run, script.commands);
  finish(&run);
  script_report(&result, options.quiet);
  output_put(out, escape_controls_but_line_feeds(result.report));
  return result;
}

#ifndef SCRIPT_SCRIPT_H_
#define SCRIPT_SCRIPT_H_

// The CPU emulator's test scripts, run headless: a script is read into
// commands first, so that an error names its line and column before
// anything runs; the runner then drives the machine, writes the rows of
// the output file and compares them, as they are written, with the
// compare file. The runner opens nothing by name: its files come through
// a table of callbacks that the command line fills from the file system
// and the browser build from memory, and everything it says goes to the
// outputs it is given, so that both give the same texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/output_file.h"

// ORDER SCRIPT_CODE: messages.cc holds a name for each, in this order.
enum ScriptCode : uint8_t {
  SCRIPT_UNEXPECTED_CHARACTER,
  SCRIPT_UNCLOSED_COMMENT,
  SCRIPT_UNCLOSED_TEXT,
  SCRIPT_EXPECTED_COMMAND,
  SCRIPT_UNKNOWN_COMMAND,  // suggestion: the command meant
  SCRIPT_TICK_OR_TOCK,
  SCRIPT_MISSING_SEPARATOR,
  SCRIPT_EXPECTED_FILE_NAME,
  SCRIPT_BAD_PROGRAM_NAME,  // not .asm or .hack
  SCRIPT_UNKNOWN_VARIABLE,  // suggestion: the variable meant
  SCRIPT_BAD_ADDRESS,       // RAM[i] past the keyboard, or not a number
  SCRIPT_CANNOT_SET,
  SCRIPT_BAD_NUMBER,
  SCRIPT_BAD_FORMAT,
  SCRIPT_BAD_COUNT,
  SCRIPT_EXPECTED_OPERATOR,
  SCRIPT_EXPECTED_BLOCK,
  SCRIPT_UNCLOSED_BLOCK,
  SCRIPT_UNMATCHED_CLOSE,
  SCRIPT_EXPECTED_TEXT,
  // While the script runs.
  SCRIPT_CANNOT_READ,   // a file to load or compare with
  SCRIPT_CANNOT_WRITE,  // the output file
  SCRIPT_BAD_OBJECT,    // a .hack line that is not 16 binary digits
  SCRIPT_PROGRAM_TOO_LARGE,
  SCRIPT_PROGRAM_ERROR,  // the loaded .asm has errors, shown as it says them
  SCRIPT_OUTPUT_WITHOUT_LIST,
  SCRIPT_SAME_FILE,  // the output file would be a file the script reads
  SCRIPT_CODE_COUNT,
};

// The stable name tools read ("unknown-command").
const char* script_code_name(ScriptCode code);

// An error of a script at the range [column, column + length) of a line,
// 1-based bytes; line 0 for one without a place.
struct ScriptDiagnostic {
  ScriptCode code;
  int64_t line;
  int64_t column;
  int64_t length;
  std::string message;     // without "error: " or the suggestion
  std::string suggestion;  // what was meant, unquoted; empty when unknown
};

// What a script names: a register, a word of RAM, the clock, a number.
enum ValueKind {
  VALUE_A = 0,
  VALUE_D = 1,
  VALUE_PC = 2,
  VALUE_RAM = 3,
  VALUE_TIME = 4,
  VALUE_NUMBER = 5,
};

struct ScriptValue {
  ValueKind kind;
  int64_t number;  // the RAM address, or the number as written
};

// One column of output-list: name%Fl.w.r.
struct OutputColumn {
  ScriptValue value;
  std::string name;  // as the header shows it: "RAM[256]"
  char format;       // 'B', 'D', 'S' or 'X'
  int left;
  int width;
  int right;
};

enum CommandKind {
  COMMAND_LOAD,
  COMMAND_OUTPUT_FILE,
  COMMAND_COMPARE_TO,
  COMMAND_OUTPUT_LIST,
  COMMAND_OUTPUT,
  COMMAND_SET,
  COMMAND_TICKTOCK,
  COMMAND_REPEAT,
  COMMAND_WHILE,
  COMMAND_ECHO,
  COMMAND_CLEAR_ECHO,
};

enum CompareOp { OP_NE, OP_LE, OP_GE, OP_EQ, OP_LT, OP_GT };

struct ScriptCommand {
  CommandKind kind;
  int64_t line;
  int64_t column;
  int64_t argument_column;  // of the file name, the target or the condition
  std::string text;         // a file name, or the echo's text
  std::vector<OutputColumn> columns;
  ScriptValue target;  // set: what, and to what (taken to 16 bits)
  uint16_t value;
  bool forever;      // repeat without a count
  uint64_t count;    // repeat
  ScriptValue left;  // while
  CompareOp op;
  ScriptValue right;
  uint64_t ticks;  // a loop whose body is only ticktocks: how many a pass
  std::vector<ScriptCommand> body;
};

// A script read whole: its commands, or the first error that stopped the
// reading.
struct Script {
  std::vector<ScriptCommand> commands;
  bool failed = false;
  ScriptDiagnostic error{};
};

// Reads text into commands.
void script_read(std::string_view text, Script* script);

// The command a misspelt word may have meant: the first one or two edits
// away; empty when none is, and for a word of one byte.
std::string_view script_closest_command(std::string_view word);

// A cell of a value in its column's format, and the header cell of the
// column; a row is '|', the cells each followed by '|'.
std::string script_cell(const OutputColumn& column, int64_t value);
void script_append_cell(std::string* row, const OutputColumn& column,
                        int64_t value);
std::string script_header_cell(const OutputColumn& column);

// The compare file as lines: a line ends at LF, a CR before it is
// dropped, and a last line without LF is a line.
std::vector<std::string> script_compare_lines(std::string_view text);

// Whether a written line matches its expected line: equal bytes, but a
// cell of the expected line that is only '*' (and the blanks that pad it)
// matches any cell. When it
// does not, *cell is the index of the first cell that differs (from 0),
// or -1 when the lines do not split into the same cells.
bool script_line_matches(std::string_view expected, std::string_view written,
                         int* cell);

// The i-th cell (from 0) of a row, without its bars; empty past the end.
std::string script_row_cell(std::string_view row, int cell);

// The files of a script, named as the script names them, relative to its
// folder. The command line reads and writes the file system; the browser
// build a table in memory.
struct ScriptFiles {
  void* context;
  // The bytes of the file; false, with the system's reason, when it
  // cannot be read.
  bool (*read)(void* context, const std::string& name, std::string* bytes,
               std::string* reason);
  // Opens the file for writing, created or emptied; false with a reason.
  // A file that the script read must be refused (*reason says which).
  bool (*create)(void* context, const std::string& name, OutputFile* out,
                 std::string* reason);
  // Leaves the file empty, after a write to it failed.
  void (*discard)(void* context, const std::string& name);
};

enum ScriptForm { SCRIPT_CLASSIC = 0, SCRIPT_GNU = 1, SCRIPT_JSON = 2 };

struct ScriptOptions {
  uint64_t max_ticks;  // a script stops when its clock reaches this
  bool quiet;          // -q: only failures and stops on the output
  ScriptForm form;     // how errors are shown
};

constexpr uint64_t SCRIPT_DEFAULT_MAX_TICKS = 100000000;

enum ScriptOutcome {
  OUTCOME_PASSED = 0,
  OUTCOME_FAILED = 1,
  OUTCOME_STOPPED = 2,
  OUTCOME_ERROR = 3,
};

// Who last wrote a value: the program (with its instruction), a set of
// the script, or nobody.
enum WriterKind {
  WRITER_NONE = 0,
  WRITER_PROGRAM = 1,
  WRITER_SCRIPT = 2,
  WRITER_UNKNOWN = 3,  // the clock, the PC, a number: nothing to say
};

// Where an instruction of the loaded program came from.
struct ProgramPlace {
  uint16_t pc;
  std::string file;  // the program as the script names it
  int64_t line;      // 0 for an object file
  std::string text;  // the source line, trimmed
};

// The first line that did not match.
struct ScriptFailure {
  int64_t line;  // in the compare file, the header counted
  std::string compare_file;
  std::string expected;   // the row; empty with missing_expected
  std::string written;    // empty with missing_written
  bool missing_expected;  // the script wrote more lines than the file holds
  bool missing_written;   // the script ended with lines still expected
  std::string column;     // the column's name, empty when none is known
  std::string expected_cell;
  std::string written_cell;
  uint64_t tick;
  ProgramPlace at;  // the instruction the machine stood at
  WriterKind writer;
  uint64_t writer_tick;
  ProgramPlace writer_place;
  int64_t set_line;  // the set that wrote it, in the script
};

// What running one script gave.
struct ScriptResult {
  std::string name;
  ScriptOutcome outcome = OUTCOME_PASSED;
  int64_t lines_compared = 0;
  uint64_t ticks = 0;
  ScriptFailure failure{};
  std::string report;   // the lines shown on the output for it
  std::string message;  // the error as text, for results and JUnit
};

// Reads and runs the script name, whose bytes are text, writing its
// status lines to out and its errors to err under the options' form (out
// is flushed first, so that they come in order).
ScriptResult script_run(const std::string& name, std::string_view text,
                        const ScriptFiles& files, const ScriptOptions& options,
                        OutputFile* out, OutputFile* err);

// "N passed, M failed" and, when there are any, ", K stopped" and
// ", E errors", with its line end.
std::string script_summary(const std::vector<ScriptResult>& results);

// The results as one JSON document, and as JUnit XML.
void script_write_results(OutputFile* out,
                          const std::vector<ScriptResult>& results);
void script_write_junit(OutputFile* out,
                        const std::vector<ScriptResult>& results);

// A script error as the form shows it; name is the script's.
std::string script_error_text(const ScriptDiagnostic& d, std::string_view name,
                              std::string_view line_text, ScriptForm form);

#endif  // SCRIPT_SCRIPT_H_

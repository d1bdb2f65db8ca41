/*
 * Builds a Script from its text by recursive descent. script_read loads the first token;
 * read_commands then loops over read_command, which finds the keyword in COMMANDS and lets
 * read_arguments choose the reader for its kind, and the body of a repeat or while goes through
 * read_commands again. The steps share one Reader, and a step that still needs its token copies it
 * before advance replaces it. A false return means that an error is stored in the script, and
 * callers pass it straight up.
 */
#include "script/script.h"

#include <cstring>
#include <iterator>

#include "common/text.h"
#include "script/script_internal.h"

// The script is read into commands before anything runs, one token ahead:
// the first error ends the reading, with its line and column.

namespace {

struct CommandName {
  const char* name;
  CommandKind kind;
};

// The rows must stand in the order of CommandKind: read_arguments uses a kind as an index here to
// name the command in its messages.
constexpr CommandName COMMANDS[] = {
    {"load", COMMAND_LOAD},
    {"output-file", COMMAND_OUTPUT_FILE},
    {"compare-to", COMMAND_COMPARE_TO},
    {"output-list", COMMAND_OUTPUT_LIST},
    {"output", COMMAND_OUTPUT},
    {"set", COMMAND_SET},
    {"ticktock", COMMAND_TICKTOCK},
    {"repeat", COMMAND_REPEAT},
    {"while", COMMAND_WHILE},
    {"echo", COMMAND_ECHO},
    {"clear-echo", COMMAND_CLEAR_ECHO},
};

// read_variable pairs the first three with its kinds by index, so they must stay in front.
// closest_variable offers these spellings as suggestions, "RAM[0]" serving as the sample of a RAM
// word.
constexpr const char* VARIABLES[] = {"A", "D", "PC", "RAM[0]", "time"};

struct OperatorName {
  const char* text;
  CompareOp op;
};

// Longest first, so that "<>" is not read as "<".
constexpr OperatorName OPERATORS[] = {
    {"<>", OP_NE}, {"<=", OP_LE}, {">=", OP_GE},
    {"=", OP_EQ},  {"<", OP_LT},  {">", OP_GT},
};

constexpr int LARGEST_PAD = 100;  // l, w and r of a format

// Token texts are views of the script's text, so a copied token stays readable after the lexer has
// moved on.
struct Reader {
  Lexer lexer;
  Token token;  // the next token, not yet taken
  Script* script;
};

bool fail(Reader* r, ScriptCode code, int64_t line, int64_t column,
          int64_t length, std::string message,
          std::string suggestion = std::string()) {
  // The first error is kept: a later call changes nothing and still returns false, so callers can
  // return the result directly.
  if (r->script->failed) return false;
  r->script->failed = true;
  r->script->error = ScriptDiagnostic{
      code, line, column, length, std::move(message), std::move(suggestion)};
  return false;
}

bool fail_at(Reader* r, const Token& t, ScriptCode code, std::string message,
             std::string suggestion = std::string()) {
  // The whole token is marked; at the end of the text its length is 0, which leaves a bare
  // position.
  return fail(r, code, t.line, t.column, static_cast<int64_t>(t.text.size()),
              std::move(message), std::move(suggestion));
}

std::string quoted(std::string_view text) {
  return "\"" + escape_bytes(text) + "\"";
}

// The lexer's own errors become the reading's.
bool advance(Reader* r) {
  if (lexer_next(&r->lexer, &r->token)) return true;
  const LexerError& e = r->lexer.error;
  // The lexer gives a place but no length, so one byte is marked.
  return fail(r, e.code, e.line, e.column, 1, e.message);
}

// The end of a token, where a missing separator would go.
bool expect_separator(Reader* r, const Token& last, const char* command) {
  if (r->token.kind == TOKEN_SEPARATOR) return advance(r);
  // The error has length 0, as it marks a gap and not a token. After "Foo.asm" at column 6, seven
  // bytes long, it points to column 13. This is why callers pass the last token they took, not the
  // one now waiting.
  return fail(r, SCRIPT_MISSING_SEPARATOR, last.line,
              last.column + static_cast<int64_t>(last.text.size()), 0,
              std::string("expected ',', ';' or '!' after ") + command);
}

// Narrower than a word of the lexer: '%', '[' and ']' are refused. A slash is refused as well, so
// a name holds no path.
bool is_file_name(std::string_view name) {
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
          (c >= '0' && c <= '9') || std::strchr("_.$-", c) != nullptr))
      return false;
  return !name.empty();
}

bool ends_with(std::string_view text, std::string_view end) {
  // The strict comparison asks for at least one byte before the ending, so ".asm" alone is no
  // program name.
  return text.size() > end.size() &&
         text.substr(text.size() - end.size()) == end;
}

bool read_file_name(Reader* r, ScriptCommand* command, const char* name) {
  const Token t = r->token;
  if (t.kind != TOKEN_WORD || !is_file_name(t.text))
    return fail_at(r, t, SCRIPT_EXPECTED_FILE_NAME,
                   std::string(name) +
                       " takes a file name of letters, digits, '_', '.', "
                       "'$' and '-'");
  // Only load looks at the ending; output-file and compare-to take whatever is_file_name accepts.
  if (command->kind == COMMAND_LOAD && !ends_with(t.text, ".asm") &&
      !ends_with(t.text, ".hack"))
    return fail_at(r, t, SCRIPT_BAD_PROGRAM_NAME,
                   "load takes a .asm or a .hack file, not " + quoted(t.text));
  command->text = std::string(t.text);
  command->argument_column = t.column;
  if (!advance(r)) return false;
  return expect_separator(r, t, name);
}

// "RAM[i]", i from 0 to the keyboard's address; *address is -1 for a
// word that is no RAM reference at all.
bool read_ram(Reader* r, const Token& t, int64_t* address) {
  *address = -1;
  // True with *address at -1 lets the caller try other names. Once "RAM[" is seen the word must be
  // a full reference, and anything else is an error reported here.
  if (t.text.size() < 4 || t.text.substr(0, 4) != "RAM[") return true;
  const std::string_view inside = t.text.substr(4);
  const size_t close = inside.find(']');
  int64_t value = 0;
  // The first byte that is no digit must be the ']', and the ']' must end the word. At most six
  // digits keep the value far from overflow: "RAM[007]" gives 7, while "RAM[]" and "RAM[-1]" are
  // refused.
  const bool digits = close != std::string_view::npos && close > 0 &&
                      close <= 6 && close + 1 == inside.size() &&
                      inside.find_first_not_of("0123456789") == close;
  if (digits)
    for (size_t i = 0; i < close; ++i)
      value = value * 10 + (inside[i] - '0');
  if (!digits || value > SCRIPT_KEYBOARD)
    return fail_at(r, t, SCRIPT_BAD_ADDRESS,
                   quoted(t.text) +
                       " is no RAM word: RAM[i] takes a decimal i from 0 to " +
                       std::to_string(SCRIPT_KEYBOARD));
  *address = value;
  return true;
}

// A word of one byte is one edit from too much to suggest anything.
std::string closest_variable(std::string_view word) {
  size_t work = 0;
  for (const char* v : VARIABLES)
    if (word.size() > 1 && edit_distance_within(word, v, 1, &work) <= 1)
      return v;
  return {};
}

// A, D, PC, RAM[i] or time, from the start of a word; the rest of the
// word is left to the caller (a column's format).
bool read_variable(Reader* r, const Token& t, ScriptValue* value) {
  const std::string_view word = t.text;
  int64_t address = -1;
  // RAM words go first so that "RAM[x]" is reported as a bad address and not as an unknown
  // variable.
  if (!read_ram(r, t, &address)) return false;
  if (address >= 0) {
    *value = ScriptValue{VALUE_RAM, address};
    return true;
  }
  const ValueKind kinds[] = {VALUE_A, VALUE_D, VALUE_PC};
  for (size_t i = 0; i < std::size(kinds); ++i)
    if (word == VARIABLES[i]) {
      *value = ScriptValue{kinds[i], 0};
      return true;
    }
  if (word == "time") {
    *value = ScriptValue{VALUE_TIME, 0};
    return true;
  }
  return fail_at(r, t, SCRIPT_UNKNOWN_VARIABLE,
                 "unknown variable " + quoted(word) +
                     "; a script reads A, D, PC, RAM[i] and time",
                 closest_variable(word));
}

// l.w.r, three decimal numbers; w from 1.
bool read_pads(std::string_view text, int* pads) {
  int which = 0;
  int value = -1;
  for (char c : text) {
    if (c == '.') {
      if (value < 0 || which == 2) return false;
      pads[which++] = value;
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      // Tested at each digit, so value is at most 100 before it is multiplied and a long run of
      // digits cannot overflow.
      if (value > LARGEST_PAD) return false;
    } else {
      return false;
    }
  }
  if (value < 0 || which != 2) return false;
  pads[2] = value;
  return pads[1] > 0;
}

bool read_column(Reader* r, const Token& t, OutputColumn* column) {
  const size_t percent = t.text.find('%');
  // The copy keeps its line and column but loses the format, so an unknown variable is marked
  // without its '%' part. With no '%', percent is npos and substr takes the whole word.
  Token name = t;
  name.text = t.text.substr(0, percent);
  if (!read_variable(r, name, &column->value)) return false;
  // A RAM name is rebuilt from its number, so "RAM[007]" is headed "RAM[7]".
  column->name = column->value.kind == VALUE_RAM
                     ? "RAM[" + std::to_string(column->value.number) + "]"
                     : std::string(name.text);
  // A column with no '%' gets the format B1.16.1, wide enough for all 16 binary digits of a word.
  column->format = 'B';
  int pads[3] = {1, 16, 1};
  if (percent != std::string_view::npos) {
    const std::string_view format = t.text.substr(percent + 1);
    const bool letter = !format.empty() &&
                        std::strchr("BDSX", format[0]) != nullptr &&
                        format[0] != '\0';
    if (!letter || !read_pads(format.substr(1), pads))
      return fail(r, SCRIPT_BAD_FORMAT, t.line,
                  t.column + static_cast<int64_t>(percent),
                  static_cast<int64_t>(format.size() + 1),
                  "the format " + quoted(t.text.substr(percent)) +
                      " is not %Fl.w.r, with F one of B, D, S and X, and "
                      "pads up to " +
                      std::to_string(LARGEST_PAD) + " (w from 1)");
    column->format = format[0];
  }
  column->left = pads[0];
  column->width = pads[1];
  column->right = pads[2];
  return true;
}

bool is_command(std::string_view word) {
  for (const CommandName& c : COMMANDS)
    if (word == c.name) return true;
  return false;
}

// A command's name ends the columns: its separator is missing.
bool read_output_list(Reader* r, ScriptCommand* command) {
  Token last = r->token;
  // Stopping at a command's name gives the better error: in "output-list A D output;" the missing
  // separator is reported just after D, instead of "output" as an unknown variable.
  while (r->token.kind == TOKEN_WORD && !is_command(r->token.text)) {
    OutputColumn column;
    last = r->token;
    if (!read_column(r, last, &column)) return false;
    command->columns.push_back(column);
    if (!advance(r)) return false;
  }
  if (command->columns.empty() && r->token.kind != TOKEN_WORD)
    return fail_at(
        r, r->token, SCRIPT_UNKNOWN_VARIABLE,
        "output-list takes at least one column, such as RAM[0]%D1.6.1");
  return expect_separator(r, last, "output-list");
}

bool read_number(Reader* r, const Token& t, int64_t* value) {
  if (script_number(t.text, value)) return true;
  return fail_at(r, t, SCRIPT_BAD_NUMBER,
                 quoted(t.text) +
                     " is not a number: decimal, or %X, %B or %D before "
                     "its digits");
}

// A number or a variable, as a condition compares them.
bool read_operand(Reader* r, ScriptValue* value) {
  const Token t = r->token;
  if (t.kind != TOKEN_WORD)
    return fail_at(r, t, SCRIPT_EXPECTED_OPERATOR,
                   "while takes a condition: a number or A, D, PC, RAM[i], "
                   "time, on each side of <>, <=, >=, =, < or >");
  const char c = t.text[0];
  // A word token has at least one byte, so its first can be read. No variable starts with a digit,
  // '-' or '%', so that byte settles which reader applies. Unlike the value of set, a number here
  // is not cut to 16 bits.
  if ((c >= '0' && c <= '9') || c == '-' || c == '%') {
    value->kind = VALUE_NUMBER;
    if (!read_number(r, t, &value->number)) return false;
  } else if (!read_variable(r, t, value)) {
    return false;
  }
  return advance(r);
}

bool read_operator(Reader* r, CompareOp* op) {
  const Token t = r->token;
  // The whole token must match. The lexer joins a run of operator bytes, so "<>=" is one token and
  // equals none of these.
  for (const OperatorName& o : OPERATORS)
    if (t.kind == TOKEN_OPERATOR && t.text == o.text) {
      *op = o.op;
      return advance(r);
    }
  return fail_at(r, t, SCRIPT_EXPECTED_OPERATOR,
                 "expected one of <>, <=, >=, =, < and > in the condition");
}

bool read_set(Reader* r, ScriptCommand* command) {
  const Token t = r->token;
  if (t.kind != TOKEN_WORD)
    return fail_at(r, t, SCRIPT_CANNOT_SET, "set takes A, D, PC or RAM[i]");
  command->argument_column = t.column;
  // Tested by itself because time is a known variable: the message can say that it is read only.
  if (t.text == "time")
    return fail_at(r, t, SCRIPT_CANNOT_SET,
                   "time is read only: set takes A, D, PC or RAM[i]");
  int64_t address = -1;
  if (!read_ram(r, t, &address)) return false;
  // Settled before read_variable is called, so that a word set cannot change gets the error of
  // set, not the one for an unknown variable.
  const bool known =
      address >= 0 || t.text == "A" || t.text == "D" || t.text == "PC";
  if (!known)
    return fail_at(
        r, t, SCRIPT_CANNOT_SET,
        "set cannot change " + quoted(t.text) + "; it sets A, D, PC or RAM[i]",
        closest_variable(t.text));
  // The result can be ignored: the word has just been found to be A, D, PC or a good RAM
  // reference, and read_variable accepts each of these.
  read_variable(r, t, &command->target);
  if (!advance(r)) return false;
  const Token v = r->token;
  int64_t number = 0;
  if (v.kind != TOKEN_WORD)
    return fail_at(r, v, SCRIPT_BAD_NUMBER,
                   "set takes a value after its target");
  if (!read_number(r, v, &number)) return false;
  // The low 16 bits are kept: -1 becomes 65535, 65535 stays as it is and 65536 becomes 0.
  command->value = static_cast<uint16_t>(number & 0xFFFF);
  if (!advance(r)) return false;
  return expect_separator(r, v, "set");
}

bool read_text(Reader* r, ScriptCommand* command) {
  const Token t = r->token;
  if (t.kind != TOKEN_TEXT)
    return fail_at(r, t, SCRIPT_EXPECTED_TEXT,
                   "echo takes a text in double quotes");
  // The lexer makes a text token only when both quotes are there, so its size is at least 2, and
  // an empty pair gives an empty text.
  command->text = std::string(t.text.substr(1, t.text.size() - 2));
  if (!advance(r)) return false;
  return expect_separator(r, t, "echo");
}

// Declared early because blocks nest: read_block calls it, and it leads back to read_block through
// read_command. opening is the keyword of the block being read, or nullptr at the top of the
// script.
bool read_commands(Reader* r, std::vector<ScriptCommand>* commands,
                   const Token* opening);

// A block's commands, to its closing brace; *ticks is how many ticktocks a
// pass runs when the block holds nothing else, else 0.
bool read_block(Reader* r, const Token& keyword, ScriptCommand* command) {
  if (r->token.kind != TOKEN_OPEN)
    return fail_at(
        r, r->token, SCRIPT_EXPECTED_BLOCK,
        "expected '{' to begin the commands of " + std::string(keyword.text));
  if (!advance(r)) return false;
  if (!read_commands(r, &command->body, &keyword)) return false;
  command->ticks = 0;
  // Two ticktocks alone give 2; a ticktock and an output count 1 against a body of 2 and so give
  // 0, as does an empty body.
  for (const ScriptCommand& c : command->body)
    if (c.kind == COMMAND_TICKTOCK) command->ticks += 1;
  if (command->ticks != command->body.size()) command->ticks = 0;
  // read_commands stops at the '}' without taking it, so it is taken here. No separator is asked
  // for after it.
  return advance(r);
}

bool read_repeat(Reader* r, const Token& keyword, ScriptCommand* command) {
  command->forever = r->token.kind == TOKEN_OPEN;
  if (!command->forever) {
    const Token t = r->token;
    int64_t count = 0;
    // The test for digits comes first because script_number would also take a sign or a '%'
    // prefix. It leaves count at 0 or more, so the cast to uint64_t keeps its value; a number too
    // large for script_number is refused as well.
    const bool digits =
        t.kind == TOKEN_WORD &&
        t.text.find_first_not_of("0123456789") == std::string_view::npos &&
        script_number(t.text, &count);
    if (!digits)
      return fail_at(r, t, SCRIPT_BAD_COUNT,
                     "repeat takes a decimal count, or no count to run for "
                     "ever, before its '{'");
    command->count = static_cast<uint64_t>(count);
    if (!advance(r)) return false;
  }
  return read_block(r, keyword, command);
}

bool read_while(Reader* r, const Token& keyword, ScriptCommand* command) {
  command->argument_column = r->token.column;
  // The order of the calls is the order of the text, since each takes its own tokens, and || stops
  // at the first that fails.
  if (!read_operand(r, &command->left) || !read_operator(r, &command->op) ||
      !read_operand(r, &command->right))
    return false;
  return read_block(r, keyword, command);
}

bool unknown_command(Reader* r, const Token& t) {
  if (t.text == "tick" || t.text == "tock")
    return fail_at(r, t, SCRIPT_TICK_OR_TOCK,
                   quoted(t.text) +
                       " is a step of the hardware simulator's clock, not "
                       "of the CPU's",
                   "ticktock");
  // Empty when no name is near enough, and the error then carries no suggestion.
  const std::string_view meant = script_closest_command(t.text);
  return fail_at(r, t, SCRIPT_UNKNOWN_COMMAND,
                 "unknown command " + quoted(t.text), std::string(meant));
}

bool read_arguments(Reader* r, const Token& keyword, ScriptCommand* command) {
  switch (command->kind) {
  case COMMAND_LOAD:
  case COMMAND_OUTPUT_FILE:
  case COMMAND_COMPARE_TO:
    return read_file_name(r, command, COMMANDS[command->kind].name);
  case COMMAND_OUTPUT_LIST:
    return read_output_list(r, command);
  case COMMAND_SET:
    return read_set(r, command);
  case COMMAND_REPEAT:
    return read_repeat(r, keyword, command);
  case COMMAND_WHILE:
    return read_while(r, keyword, command);
  case COMMAND_ECHO:
    return read_text(r, command);
  default:
    // The commands left here take no arguments: output, ticktock and clear-echo. The keyword
    // itself is the last token taken, so a missing separator is reported at its end.
    return expect_separator(r, keyword, COMMANDS[command->kind].name);
  }
}

bool read_command(Reader* r, std::vector<ScriptCommand>* commands) {
  const Token keyword = r->token;
  if (keyword.kind != TOKEN_WORD)
    return fail_at(r, keyword, SCRIPT_EXPECTED_COMMAND,
                   "expected a command, not " + quoted(keyword.text));
  ScriptCommand command{};
  size_t i = 0;
  // The spelling must match exactly, capitals included.
  while (i < std::size(COMMANDS) && keyword.text != COMMANDS[i].name)
    i += 1;
  if (i == std::size(COMMANDS)) return unknown_command(r, keyword);
  command.kind = COMMANDS[i].kind;
  command.line = keyword.line;
  command.column = keyword.column;
  if (!advance(r) || !read_arguments(r, keyword, &command)) return false;
  // Added only once its arguments and any block are complete, so the list holds no half-read
  // command.
  commands->push_back(std::move(command));
  return true;
}

// To the end of the text, or of the block that opening began.
bool read_commands(Reader* r, std::vector<ScriptCommand>* commands,
                   const Token* opening) {
  for (;;) {
    const Token t = r->token;
    if (t.kind == TOKEN_END && opening == nullptr) return true;
    if (t.kind == TOKEN_CLOSE && opening != nullptr) return true;
    // opening is not nullptr here, since the first test has returned for the end of the script.
    // The error points back to the keyword, because the end of the text would not show which block
    // is open.
    if (t.kind == TOKEN_END)
      return fail_at(r, *opening, SCRIPT_UNCLOSED_BLOCK,
                     "the commands of this " + std::string(opening->text) +
                         " have no closing '}'");
    // Reached only outside a block: inside one, the '}' has already ended the loop.
    if (t.kind == TOKEN_CLOSE)
      return fail_at(r, t, SCRIPT_UNMATCHED_CLOSE,
                     "this '}' closes no repeat or while");
    if (!read_command(r, commands)) return false;
  }
}

}  // namespace

// COMMANDS has 11 rows, so COMMAND_CLEAR_ECHO, its last kind, must be 10. A row or a kind added
// alone stops the build.
static_assert(std::size(COMMANDS) == COMMAND_CLEAR_ECHO + 1,
              "a name for every command, in order");

// Whatever the script held before is cleared first. There is no result to return: callers look at
// script->failed, and after an error the commands completed before it are still in the list.
void script_read(std::string_view text, Script* script) {
  *script = Script{};
  Reader r{};
  r.script = script;
  lexer_open(&r.lexer, text);
  // The other readers expect the next token to be loaded already, so the first must be fetched
  // before read_commands.
  if (!advance(&r)) return;
  read_commands(&r, &script->commands, nullptr);
}

// A word of one byte is one edit from too much to suggest anything.
std::string_view script_closest_command(std::string_view word) {
  if (word.size() < 2) return {};
  size_t work = 0;
  // The nearer names are tried first over the whole table. "output-fist" is two edits from
  // "output-file" but one from "output-list", so the first pass gives "output-list" although it
  // stands later. The view returned is of a literal in COMMANDS and so stays valid.
  for (int limit = 1; limit <= 2; ++limit)
    for (const CommandName& c : COMMANDS)
      if (edit_distance_within(word, c.name, limit, &work) <= limit)
        return c.name;
  return {};
}

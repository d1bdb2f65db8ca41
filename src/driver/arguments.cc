/*
 * Turns the command line into a filled RunOptions and the name of the source or first script, or
 * ends the process with a message and the usage text. read_arguments walks the leading options in
 * order; short ones are handled by a switch, long ones by a table whose rows name a function that
 * checks and stores the value. Two file-level pointers meanwhile remember the first assembly-only
 * and the first test-only option. They are judged once the options are over, so --test may stand
 * anywhere among them. Errors go through usage_error, which does not return, so its callers have
 * no path after it.
 */
#include "driver/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* VERSION = TOLVAR_VERSION;

// What is wrong with a command line, as GNU tools say it.
std::string problem(const char* fmt, const char* what) {
  // A message is cut at 511 bytes, so a very long argument is shown shortened.
  char text[512];
  std::snprintf(text, sizeof text, fmt, what);
  return std::string("tolvar: ") + text;
}

// Reads the letters after "-l" from left to right. "-lho" sets hex and then standard output; in
// "-ldh" the h overrides the d. A plain "-l" only turns the listing on.
void read_listing_letters(const char* option, RunOptions* options) {
  options->listing = true;
  for (const char* c = option + 2; *c != '\0'; ++c) {
    switch (*c) {
    case 'd':
      options->radix = RADIX_DECIMAL;
      break;
    case 'h':
      options->radix = RADIX_HEX;
      break;
    case 'o':
      options->to_stdout = true;
      break;
    default:
      usage_error("tolvar: invalid letter '" + std::string(1, *c) + "' in '" +
                  option + "'");
    }
  }
}

// read_option picks a case by the second character alone, so "-quiet" arrives as 'q' and is
// refused here.
void require_exact(const char* option, const char* expected) {
  if (std::strcmp(option, expected) != 0)
    usage_error(problem("invalid option '%s'", option));
}

// Which runs an option belongs to: the assembler's, the test scripts',
// or both.
enum OptionUse { FOR_ASSEMBLY = 0, FOR_TESTS = 1, FOR_BOTH = 2 };

// Each long option reads its value, nullptr when none was given, and
// returns what is wrong with it, or nullptr.
struct LongOption {
  const char* name;
  const char* value;  // how the help shows a value; nullptr for none
  // Read only when value is set; when true, the reader must be ready for a nullptr value.
  bool value_optional;
  const char* help;
  const char* (*read)(const char* value, RunOptions* options);
  OptionUse use;
};

// The first option of each kind given, for refusing a mix.
const char* first_assembly_option = nullptr;
const char* first_test_option = nullptr;

// Keeps the argument as typed, for quoting in a later message. FOR_BOTH records nothing, so such
// an option goes with either kind of run.
void note_use(const char* option, OptionUse use) {
  if (use == FOR_ASSEMBLY && first_assembly_option == nullptr)
    first_assembly_option = option;
  if (use == FOR_TESTS && first_test_option == nullptr)
    first_test_option = option;
}

const char* read_warn(const char*, RunOptions* options) {
  options->warn = true;
  return nullptr;
}

// Sets warn as well, so --werror works alone and in either order with --warn.
const char* read_werror(const char*, RunOptions* options) {
  options->warn = options->werror = true;
  return nullptr;
}

const char* read_diagnostics(const char* value, RunOptions* options) {
  if (std::strcmp(value, "classic") == 0)
    options->diagnostics = DIAGNOSTICS_CLASSIC;
  else if (std::strcmp(value, "gnu") == 0)
    options->diagnostics = DIAGNOSTICS_GNU;
  else if (std::strcmp(value, "json") == 0)
    options->diagnostics = DIAGNOSTICS_JSON;
  else
    return "option '--diagnostics' takes classic, gnu or json";
  return nullptr;
}

const char* read_check(const char* value, RunOptions* options) {
  options->check = value;
  return *value != '\0' ? nullptr : "option '--check' needs a file name";
}

const char* read_map(const char* value, RunOptions* options) {
  options->map = value;
  return *value != '\0' ? nullptr : "option '--map' needs a file name";
}

// A decimal number of digits only, that fits.
bool read_count(const char* value, long* count) {
  // strtol would skip leading blanks and take a sign; requiring a digit first refuses " 5", "+5",
  // "-5" and the empty string.
  if (*value < '0' || *value > '9') return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a stale value would make a
  // good number fail.
  errno = 0;
  *count = std::strtol(value, &end, 10);
  // The end test refuses trailing text such as "12x". Zero passes, so callers that need at least 1
  // check that themselves.
  return *end == '\0' && errno == 0;
}

// All rows without a value; else a count from 1. The last one given wins.
const char* read_profile(const char* value, RunOptions* options) {
  options->profile = true;
  options->profile_rows = 0;
  if (value == nullptr) return nullptr;
  if (read_count(value, &options->profile_rows) && options->profile_rows > 0)
    return nullptr;
  return "option '--profile' needs a number from 1";
}

const char* read_max_errors(const char* value, RunOptions* options) {
  long count = 0;
  if (!read_count(value, &count))
    return "option '--max-errors' needs a decimal number";
  // read_count admits no sign, so the count is not negative and the cast cannot wrap.
  options->max_errors = static_cast<size_t>(count);
  return nullptr;
}

const char* read_test(const char*, RunOptions* options) {
  options->test = true;
  return nullptr;
}

const char* read_max_ticks(const char* value, RunOptions* options) {
  long count = 0;
  if (!read_count(value, &count) || count < 1)
    return "option '--max-ticks' needs a number from 1";
  options->max_ticks = static_cast<uint64_t>(count);
  return nullptr;
}

const char* read_results(const char* value, RunOptions* options) {
  options->results = value;
  return *value != '\0' ? nullptr : "option '--results' needs a file name";
}

const char* read_junit(const char* value, RunOptions* options) {
  options->junit = value;
  return *value != '\0' ? nullptr : "option '--junit' needs a file name";
}

// Reached only when --lsp is not alone.
const char* read_lsp(const char*, RunOptions*) {
  return "option '--lsp' takes no source file and no other option";
}

// Declared ahead because the table points to show_help while show_help itself loops over the
// table.
[[noreturn]] const char* show_help(const char*, RunOptions*);

[[noreturn]] const char* show_version(const char*, RunOptions*) {
  std::printf("tolvar %s\n", VERSION);
  finish_standard_output();
  std::exit(0);
}

// Names stand without their dashes. A row with a value that is not optional may have a reader that
// uses the pointer unchecked, since read_long_option refuses the option when the value is absent.
// A new row also appears in the help by itself.
constexpr LongOption LONG_OPTIONS[] = {
    {"warn", nullptr, false, "report likely mistakes as warnings", read_warn,
     FOR_ASSEMBLY},
    {"werror", nullptr, false, "as --warn, and a run that warns fails",
     read_werror, FOR_ASSEMBLY},
    {"max-errors", "N", false,
     "report up to N errors, going on after each (0: all; default 1)",
     read_max_errors, FOR_ASSEMBLY},
    {"diagnostics", "classic|gnu|json", false,
     "messages as FILE:LINE:COLUMN: with the line and a caret, or as JSON",
     read_diagnostics, FOR_BOTH},
    {"check", "REF.hack", false,
     "compare the object file with a reference and explain each difference",
     read_check, FOR_ASSEMBLY},
    {"map", "FILE.json", false,
     "write where each word came from and each symbol, as JSON", read_map,
     FOR_ASSEMBLY},
    {"profile", "N", true, "print the ROM budget by function (the top N)",
     read_profile, FOR_ASSEMBLY},
    {"lsp", nullptr, false,
     "serve the Language Server Protocol on standard input and output",
     read_lsp, FOR_ASSEMBLY},
    {"test", nullptr, false,
     "run the CPU emulator's test scripts named after the options", read_test,
     FOR_TESTS},
    {"max-ticks", "N", false,
     "with --test: stop a script after N ticks (default 100000000)",
     read_max_ticks, FOR_TESTS},
    {"results", "FILE.json", false,
     "with --test: write each script's outcome as JSON", read_results,
     FOR_TESTS},
    {"junit", "FILE.xml", false,
     "with --test: write each script's outcome as JUnit XML", read_junit,
     FOR_TESTS},
    {"help", nullptr, false, "print this text", show_help, FOR_BOTH},
    {"version", nullptr, false, "print the version", show_version, FOR_BOTH},
};

// "--name" or "--name=value", as the table allows.
void read_long_option(const char* option, RunOptions* options) {
  const char* name = option + 2;
  // The first '=' splits the option, so "--map=a=b" gives the value "a=b".
  const char* equals = std::strchr(name, '=');
  const std::string bare(name, equals ? equals - name : std::strlen(name));
  for (const LongOption& known : LONG_OPTIONS) {
    // Names must match whole; a shortened "--max" is unrecognized.
    if (bare != known.name) continue;
    const bool takes_value = known.value != nullptr;
    if (equals != nullptr && !takes_value)
      usage_error(problem("option '--%s' takes no value", known.name));
    if (equals == nullptr && takes_value && !known.value_optional)
      usage_error(problem("option '--%s' requires a value", known.name));
    note_use(option, known.use);
    // "--profile" passes nullptr and "--profile=" passes an empty string, which lets a reader tell
    // no value from an empty one.
    const char* wrong =
        known.read(equals != nullptr ? equals + 1 : nullptr, options);
    if (wrong != nullptr) usage_error(problem("%s", wrong));
    return;
  }
  usage_error(problem("unrecognized option '%s'", option));
}

void write_usage_text() {
  std::printf(
      "tolvar -- One-Pass Hack assembler for Nand2Tetris -- version %s\n\n",
      VERSION);
  std::printf("usage: tolvar [options] source-file\n");
  std::printf("    options are:\n");
  std::printf("\t-l\tgenerate listing file\n");
  std::printf("\t-lo\tlist to stdout (default source-file%s)\n", ".lst");
  std::printf("\t-ld\tlist instructions in decimal (default hex)\n");
  std::printf("\t-lh\tlist addresses and constants in hex (default decimal)\n");
  std::printf("\t\t-l options may be combined, e.g: -lho\n");
  std::printf("\t-q\tno status messages printed to stdout\n");
  std::printf("\t-s\tprint performance statistics (overrides -q)\n");
  std::printf("    Output file will be source-file%s\n", ".hack");
}

// Prints the usage text, then a line for each table row, an optional value in brackets:
// "--profile[=N]". Like show_version it exits while options are still being read, so an invalid
// option before it is reported instead, and one after it is never seen.
const char* show_help(const char*, RunOptions*) {
  write_usage_text();
  std::printf("    long options, also before the source name:\n");
  for (const LongOption& option : LONG_OPTIONS) {
    std::string shown = std::string("--") + option.name;
    if (option.value != nullptr)
      shown += std::string(option.value_optional ? "[=" : "=") + option.value +
               (option.value_optional ? "]" : "");
    std::printf("\t%-30s %s\n", shown.c_str(), option.help);
  }
  std::printf("\t%-30s %s\n", "--", "end the options");
  finish_standard_output();
  std::exit(0);
}

// A lone "-" has the terminating zero as its second character and ends in the default case as
// invalid.
void read_option(const char* option, RunOptions* options) {
  switch (option[1]) {
  case '-':
    read_long_option(option, options);
    break;
  case 'l':
    note_use(option, FOR_ASSEMBLY);
    read_listing_letters(option, options);
    break;
  // No note_use here, so -q is accepted with --test too.
  case 'q':
    require_exact(option, "-q");
    options->quiet = true;
    break;
  case 's':
    note_use(option, FOR_ASSEMBLY);
    require_exact(option, "-s");
    options->statistics = true;
    break;
  default:
    usage_error(problem("invalid option '%s'", option));
  }
}

// With --test every argument after the options is a script, and only the
// test options may come before them.
const char* read_scripts(int argc, char** argv, int next, RunOptions* options) {
  if (first_assembly_option != nullptr)
    usage_error(problem("option '%s' cannot be used with --test",
                        first_assembly_option));
  // Must precede the return below, which takes argv[next] as the first script.
  if (next == argc) usage_error("tolvar: --test names no script");
  for (int i = next; i < argc; ++i)
    if (argv[i][0] == '\0') usage_error("tolvar: a script name is empty");
  // The scripts stay in the caller's argv array, which must therefore outlive the options.
  options->scripts = argv + next;
  options->script_count = argc - next;
  return argv[next];
}

}  // namespace

// Writes the message to stderr but the usage text to stdout; an empty message prints the usage
// alone. The exit status of -1 is seen as 255 on POSIX systems.
void usage_error(const std::string& what) {
  if (!what.empty()) std::fprintf(stderr, "%s\n", what.c_str());
  write_usage_text();
  std::fflush(stdout);
  std::exit(-1);
}

// Options come first, each its own argument, and nothing follows the name;
// "--" ends the options, so that a source may begin with '-'.
const char* read_arguments(int argc, char** argv, RunOptions* options) {
  *options = RunOptions{};
  // The help gives 0 the meaning of no limit, so the default of one error has to be set
  // explicitly.
  options->max_errors = 1;
  options->max_ticks = SCRIPT_DEFAULT_MAX_TICKS;
  // These outlive a call, so they are cleared lest an earlier command line be held against this
  // one.
  first_assembly_option = first_test_option = nullptr;
  if (argc < 2) usage_error("");
  // Decided before the loop, where the table's --lsp row always reports an error. This is the only
  // path that returns nullptr.
  if (argc == 2 && std::strcmp(argv[1], "--lsp") == 0) {
    options->lsp = true;
    return nullptr;
  }
  int next = 1;
  // An empty argument also ends the loop, since its first character is not '-'; the checks for
  // empty names then catch it.
  while (next < argc && argv[next][0] == '-') {
    if (std::strcmp(argv[next], "--") == 0) {
      next += 1;
      break;
    }
    read_option(argv[next], options);
    next += 1;
  }
  // Tested only after the loop, so "--max-ticks=5 --test" is as good as the other order.
  if (options->test) return read_scripts(argc, argv, next, options);
  if (first_test_option != nullptr)
    usage_error(problem("option '%s' needs --test", first_test_option));
  if (next == argc) usage_error("tolvar: no source file named");
  // Options after the name land here: "prog.asm -q" is refused with "-q" quoted.
  if (argc - next > 1)
    usage_error(problem("unexpected argument '%s' after the source file",
                        argv[next + 1]));
  if (argv[next][0] == '\0')
    usage_error("tolvar: the source file name is empty");
  return argv[next];
}

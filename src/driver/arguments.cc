#include "driver/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* VERSION = TOLVAR_VERSION;

void read_listing_letters(const char* letters, RunOptions* options) {
  options->listing = true;
  for (const char* c = letters; *c != '\0'; ++c) {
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
      print_usage();
    }
  }
}

void require_exact(const char* option, const char* expected) {
  if (std::strcmp(option, expected) != 0) print_usage();
}

// Each long option reads its value, nullptr when none was given; false
// means a wrong value.
struct LongOption {
  const char* name;
  const char* value;  // how the help shows a value; nullptr for none
  bool value_optional;
  const char* help;
  bool (*read)(const char* value, RunOptions* options);
};

bool read_warn(const char*, RunOptions* options) {
  options->warn = true;
  return true;
}

bool read_werror(const char*, RunOptions* options) {
  options->warn = options->werror = true;
  return true;
}

bool read_diagnostics(const char* value, RunOptions* options) {
  if (std::strcmp(value, "classic") == 0) {
    options->diagnostics = DIAGNOSTICS_CLASSIC;
  } else if (std::strcmp(value, "gnu") == 0) {
    options->diagnostics = DIAGNOSTICS_GNU;
  } else {
    return false;
  }
  return true;
}

bool read_check(const char* value, RunOptions* options) {
  options->check = value;
  return *value != '\0';
}

bool read_map(const char* value, RunOptions* options) {
  options->map = value;
  return *value != '\0';
}

// All rows without a value; else a count from 1.
bool read_profile(const char* value, RunOptions* options) {
  options->profile = true;
  if (value == nullptr) return true;
  char* end = nullptr;
  errno = 0;
  options->profile_rows = std::strtol(value, &end, 10);
  return *value >= '0' && *value <= '9' && *end == '\0' && errno == 0 &&
         options->profile_rows > 0;
}

[[noreturn]] bool show_help(const char*, RunOptions*) {
  print_help();
}

[[noreturn]] bool show_version(const char*, RunOptions*) {
  std::printf("tolvar %s\n", VERSION);
  finish_standard_output();
  std::exit(0);
}

constexpr LongOption LONG_OPTIONS[] = {
    {"warn", nullptr, false, "report likely mistakes as warnings", read_warn},
    {"werror", nullptr, false, "as --warn, and a run that warns fails",
     read_werror},
    {"diagnostics", "classic|gnu", false,
     "messages as FILE:LINE:COLUMN: with the line and a caret",
     read_diagnostics},
    {"check", "REF.hack", false,
     "compare the object file with a reference and explain each difference",
     read_check},
    {"map", "FILE.json", false,
     "write where each word came from and each symbol, as JSON", read_map},
    {"profile", "N", true, "print the ROM budget by function (the top N)",
     read_profile},
    {"help", nullptr, false, "print this text", show_help},
    {"version", nullptr, false, "print the version", show_version},
};

// "--name" or "--name=value", as the table allows.
void read_long_option(const char* option, RunOptions* options) {
  const char* name = option + 2;
  const char* equals = std::strchr(name, '=');
  const size_t length = equals ? equals - name : std::strlen(name);
  for (const LongOption& known : LONG_OPTIONS) {
    if (std::strlen(known.name) != length ||
        std::strncmp(known.name, name, length) != 0)
      continue;
    const bool takes_value = known.value != nullptr;
    if (equals != nullptr ? !takes_value : takes_value && !known.value_optional)
      print_usage();
    if (!known.read(equals != nullptr ? equals + 1 : nullptr, options))
      print_usage();
    return;
  }
  print_usage();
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

void read_option(const char* option, RunOptions* options) {
  switch (option[1]) {
  case '-':
    read_long_option(option, options);
    break;
  case 'l':
    read_listing_letters(option + 2, options);
    break;
  case 'q':
    require_exact(option, "-q");
    options->quiet = true;
    break;
  case 's':
    require_exact(option, "-s");
    options->statistics = true;
    break;
  default:
    print_usage();
  }
}

}  // namespace

void print_usage() {
  write_usage_text();
  std::exit(-1);
}

void print_help() {
  write_usage_text();
  std::printf("    long options, also before the source name:\n");
  for (const LongOption& option : LONG_OPTIONS) {
    std::string shown = std::string("--") + option.name;
    if (option.value != nullptr)
      shown += std::string(option.value_optional ? "[=" : "=") + option.value +
               (option.value_optional ? "]" : "");
    std::printf("\t%-26s %s\n", shown.c_str(), option.help);
  }
  finish_standard_output();
  std::exit(0);
}

// Options come first, each its own argument, and nothing follows the name.
const char* read_arguments(int argc, char** argv, RunOptions* options) {
  *options = RunOptions{};
  if (argc < 2) print_usage();
  int next = 1;
  while (next < argc && argv[next][0] == '-') {
    read_option(argv[next], options);
    next += 1;
    if (next == argc) print_usage();
  }
  if (argc - next != 1) print_usage();
  return argv[next];
}

#include "driver/driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void read_option(const char* option, RunOptions* options) {
  switch (option[1]) {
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
  std::exit(-1);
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

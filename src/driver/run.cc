#include "driver/driver.h"

#include <cstdio>
#include <new>

#include "common/fatal.h"
#include "symtab/symtab.h"
#include "translate/translate.h"

namespace {

// Refuses before anything is created: writing the output would destroy the
// source (`tolvar prog.hack`, `tolvar -l prog.lst`).
void refuse_source_as_output(const char* source, const std::string& path,
                             const char* what) {
  if (same_file(source, path.c_str()))
    fatal("Could not open %s file \"%s\": it is the source file\n", what,
          path.c_str());
}

// Created before the source is read, so a failed run leaves it empty.
FILE* open_listing(const RunOptions& options, const char* source,
                   std::string* listing_path) {
  if (!options.listing) return nullptr;
  if (options.to_stdout) return stdout;
  *listing_path = derive_path(source, ".lst");
  refuse_source_as_output(source, *listing_path, "listing");
  FILE* listing = std::fopen(listing_path->c_str(), "w");
  if (listing == nullptr)
    fatal_system("Could not open listing file \"%s\": ",
                 listing_path->c_str());
  return listing;
}

void print_sizes(FILE* stream, const char* lead) {
  std::fprintf(stream, "%sCode size =%6d (0x%04X)\n", lead, rom_address(),
               rom_address());
  std::fprintf(stream, "Data size =%6d (0x%04X)\n", ram_next(), ram_next());
}

void close_listing(FILE* listing, const std::string& listing_path) {
  if (listing == stdout) return;
  // Flushed apart from the close: not every C library reports a failed
  // final flush through fclose.
  const bool failed = std::fflush(listing) != 0 || std::ferror(listing) != 0;
  if (std::fclose(listing) != 0 || failed)
    fatal_system("Could not write listing file \"%s\": ",
                 listing_path.c_str());
}

void write_listing(FILE* listing, const RunOptions& options,
                   const char* source) {
  listing_begin(listing, options.radix);
  assemble_pass(source, PASS_LIST);
  write_symbol_listing();
  listing_end();
}

}  // namespace

int run_assembler(int argc, char** argv) {
  std::set_new_handler(out_of_memory);
  translate_reset();
  run_counters()->counting = true;
  statistics_start();
  RunOptions options;
  const char* source = read_arguments(argc, argv, &options);
  const std::string object_path = derive_path(source, ".hack");
  refuse_source_as_output(source, object_path, "output");
  std::string listing_path;
  FILE* listing = open_listing(options, source, &listing_path);
  if (!options.quiet)
    std::printf("Assembling %s to %s\n", source, object_path.c_str());
  symtab_init();
  assemble_pass(source, PASS_ASSEMBLE);
  resolve_symbols();
  write_object_file(object_path.c_str(), code_words(), code_size());
  run_counters()->counting = false;
  if (listing != nullptr) write_listing(listing, options, source);
  if (!options.quiet && !(options.listing && options.to_stdout))
    print_sizes(stdout, "");
  if (listing != nullptr) {
    print_sizes(listing, "\n");
    close_listing(listing, listing_path);
  }
  if (options.statistics) print_statistics();
  return 0;
}

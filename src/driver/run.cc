#include "driver/driver.h"

#include <cstdio>
#include <new>

#include "common/fatal.h"
#include "output/output.h"
#include "symtab/symtab.h"
#include "translate/translate.h"
#include "warnings/warnings.h"

namespace {

// Refuses before anything is created: writing the output would destroy the
// source (`tolvar prog.hack`, `tolvar -l prog.lst`). A name is compared as
// well as the file, since a source that does not exist yet would otherwise
// be created as the output and then read as an empty program.
void refuse_source_as_output(const char* source, const std::string& path,
                             const char* what, bool compare_names) {
  const bool same_name = compare_names && path == source;
  if (same_name || same_file(source, path.c_str()))
    fatal("Could not open %s file \"%s\": it is the source file\n", what,
          path.c_str());
}

// The sizes are the assemble pass's: a source that can be read only once
// gives the listing pass nothing to count.
void print_sizes() {
  std::fputs(size_lines(static_cast<int>(code_size()), ram_next()).c_str(),
             stdout);
}

void finish_listing() {
  listing_write_sizes(static_cast<int>(code_size()), ram_next());
  listing_close();
}

// A run that warned under --werror fails as on an error: no object file,
// and a listing file stays as it was created, empty.
void warn_or_fail(const RunOptions& options, const Source& source) {
  const size_t warnings = report_warnings(source);
  if (options.werror && warnings > 0) fail_after_messages();
}

}  // namespace

void run_phases(const RunOptions& options, const Source& source,
                const RunPaths& paths) {
  diagnostics_begin(options.diagnostics, source.path);
  refuse_source_as_output(source.path, paths.object, "output", false);
  if (!paths.listing.empty())
    refuse_source_as_output(source.path, paths.listing, "listing", true);
  translate_reset();
  translate_record(options.warn);
  run_counters()->counting = true;
  // Created before the source is read, so a failed run leaves it empty.
  if (options.listing)
    listing_open(options.to_stdout ? nullptr : paths.listing.c_str(),
                 options.radix);
  if (!options.quiet)
    std::printf("Assembling %s to %s\n", source.path, paths.object.c_str());
  symtab_init();
  assemble_pass(source, PASS_ASSEMBLE);
  resolve_symbols();
  if (options.warn) warn_or_fail(options, source);
  write_object_file(paths.object.c_str(), code_words(), code_size());
  run_counters()->counting = false;
  if (options.listing) {
    assemble_pass(source, PASS_LIST);
    write_symbol_listing();
  }
  if (!options.quiet && !(options.listing && options.to_stdout)) print_sizes();
  if (options.listing) finish_listing();
  if (options.statistics) print_statistics();
}

int run_assembler(int argc, char** argv) {
  open_missing_standard_streams();
  std::set_new_handler(out_of_memory);
  statistics_start();
  RunOptions options;
  const char* source = read_arguments(argc, argv, &options);
  RunPaths paths;
  paths.object = derive_path(source, ".hack");
  if (options.listing && !options.to_stdout)
    paths.listing = derive_path(source, ".lst");
  run_phases(options, Source{source, nullptr, 0}, paths);
  finish_standard_output();
  return 0;
}

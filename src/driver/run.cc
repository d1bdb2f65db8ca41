#include "driver/driver.h"

#include <cstdio>
#include <new>

#include "common/fatal.h"
#include "compare/compare.h"
#include "map/map.h"
#include "output/output.h"
#include "profile/profile.h"
#include "symtab/symtab.h"
#include "translate/translate.h"
#include "warnings/warnings.h"

namespace {

// A file the run writes or reads, for the guard below.
struct RunFile {
  const char* role;  // as messages name it: "source", "output", ...
  const std::string* path;
};

// Refuses before anything is created: writing the output would destroy the
// source (`tolvar prog.hack`, `tolvar -l prog.lst`) or another file of the
// run. A name is compared as well as the file, since a source that does
// not exist yet would otherwise be created as the output and then read as
// an empty program.
void refuse_same(const RunFile& file, const RunFile& other, bool by_name) {
  if (file.path->empty() || other.path->empty()) return;
  const bool same_name = by_name && *file.path == *other.path;
  if (same_name || same_file(file.path->c_str(), other.path->c_str()))
    fatal("Could not open %s file \"%s\": it is the %s file\n", file.role,
          file.path->c_str(), other.role);
}

// The object file is compared with the source by file only: a missing
// source of that name is reported when it is opened, before anything is
// written. The reference may be the object file: it is read first.
void refuse_files_that_clash(const std::string& source, const RunPaths& paths) {
  const RunFile source_file{"source", &source};
  const RunFile output{"output", &paths.object};
  const RunFile listing{"listing", &paths.listing};
  const RunFile map{"map", &paths.map};
  const RunFile reference{"reference", &paths.reference};
  refuse_same(output, source_file, false);
  refuse_same(listing, source_file, true);
  for (const RunFile& other : {source_file, output, listing, reference})
    refuse_same(map, other, true);
  for (const RunFile& other : {source_file, listing})
    refuse_same(reference, other, true);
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

// Created before the source is read, so a failed run leaves them empty.
void open_outputs(const RunOptions& options, const RunPaths& paths) {
  if (options.listing)
    listing_open(options.to_stdout ? nullptr : paths.listing.c_str(),
                 options.radix);
  if (options.map != nullptr) map_open(paths.map.c_str());
}

void assemble(const RunOptions& options, const Source& source) {
  translate_reset();
  const bool readers =
      options.warn || options.map != nullptr || options.check != nullptr;
  translate_record(readers, options.map != nullptr);
  run_counters()->counting = true;
  symtab_init();
  assemble_pass(source, PASS_ASSEMBLE);
  resolve_symbols();
  if (options.warn) warn_or_fail(options, source);
}

// Written before the listing pass, which adds its own record of the uses.
void write_outputs(const RunOptions& options, const Source& source,
                   const RunPaths& paths) {
  write_object_file(paths.object.c_str(), code_words(), code_size());
  run_counters()->counting = false;
  if (options.map == nullptr) return;
  map_write(source.path);
  map_close();
}

}  // namespace

int run_phases(const RunOptions& options, const Source& source,
               const RunPaths& paths) {
  diagnostics_begin(options.diagnostics, source.path);
  refuse_files_that_clash(source.path, paths);
  // Read whole before anything is written, so that the reference may be
  // the object file of the run before.
  if (options.check != nullptr) compare_load(paths.reference.c_str());
  open_outputs(options, paths);
  if (!options.quiet)
    std::printf("Assembling %s to %s\n", source.path, paths.object.c_str());
  assemble(options, source);
  write_outputs(options, source, paths);
  if (options.listing) {
    assemble_pass(source, PASS_LIST);
    write_symbol_listing();
  }
  if (!options.quiet && !(options.listing && options.to_stdout)) print_sizes();
  if (options.listing) finish_listing();
  const bool matches =
      options.check == nullptr ||
      compare_report(source, paths.object.c_str(), options.quiet);
  if (options.profile) print_rom_budget(options.profile_rows);
  if (options.statistics) print_statistics();
  return matches ? 0 : 1;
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
  if (options.map != nullptr) paths.map = options.map;
  if (options.check != nullptr) paths.reference = options.check;
  const int status = run_phases(options, Source{source, nullptr, 0}, paths);
  finish_standard_output();
  return status;
}

#include "driver/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/fatal.h"
#include "compare/compare.h"
#include "core/core.h"
#include "lsp/lsp.h"
#include "map/map.h"
#include "output/output.h"
#include "profile/profile.h"
#include "translate/translate.h"

namespace {

// The outputs that are created before the source is read, so that a
// failed run leaves them empty.
OutputFile listing_file;
OutputFile map_file;
std::string object_being_written;
OutputFile* object_file = nullptr;  // while it is written
// Standard output holds the listing; what is written there stays in its
// buffer until the end of the run.
bool listing_on_standard_output = false;

// Memory that runs out ends the process at once: each output begun and not
// finished is cut back first, so that no part of one passes for the whole.
void cut_back_unfinished() {
  if (object_file != nullptr) output_cut_back(object_file);
  output_cut_back(&map_file);
  output_cut_back(&listing_file);
  if (listing_on_standard_output) output_cut_back(standard_output());
}

const char* reason() {
  return std::strerror(errno);
}

// Read whole before anything is written, so that the reference may be
// the object file of the run before; a line that is no word is refused as
// soon as it is read.
void load_reference(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr)
    run_fail("Could not open reference file \"%s\": %s", path, reason());
  compare_begin();
  char chunk[1 << 16];
  int64_t bad_line = 0;
  bool good = true;
  size_t got;
  while (good && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    good = compare_take(chunk, got, &bad_line);
  const int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (good && error != 0)
    run_fail("Could not read reference file \"%s\": %s", path,
             std::strerror(error));
  if (good) good = compare_end(&bad_line);
  if (!good)
    run_fail(
        "Could not read reference file \"%s\": line %lld is not 16 binary "
        "digits",
        path, static_cast<long long>(bad_line));
}

void open_outputs(const RunOptions& options, const RunPaths& paths) {
  listing_on_standard_output = options.listing && options.to_stdout;
  fatal_set_cleanup(cut_back_unfinished);
  if (options.listing && !options.to_stdout &&
      !output_open(&listing_file, paths.listing))
    run_fail("Could not open listing file \"%s\": %s", paths.listing.c_str(),
             reason());
  if (options.map != nullptr && !output_open(&map_file, paths.map))
    run_fail("Could not open map file \"%s\": %s", paths.map.c_str(), reason());
}

OutputFile* listing_output(const RunOptions& options) {
  return options.to_stdout ? standard_output() : &listing_file;
}

bool any_warning() {
  for (const Diagnostic& d : analysis_diagnostics())
    if (diagnostic_severity(d.code) == SEVERITY_WARNING) return true;
  return false;
}

// A run that warned under --werror fails as on an error: no object file,
// and a listing file stays as it was created, empty.
void assemble(const RunOptions& options, const char* source) {
  FILE* file = std::fopen(source, "rb");
  if (file == nullptr)
    run_fail("Could not open input file \"%s\": %s", source, reason());
  AnalysisOptions analysis{};
  analysis.warn = options.warn;
  analysis.max_errors = options.max_errors;
  analysis.every_use = options.listing || options.map != nullptr;
  analysis.record = options.map != nullptr || options.check != nullptr;
  analysis.columns = options.diagnostics != DIAGNOSTICS_CLASSIC;
  analyse_file(file, analysis);
  std::fclose(file);
  if (options.werror && any_warning()) analysis_add_werror();
  messages_show();
  if (analysis_failed()) run_fail_after_messages();
}

// A failed run must not leave part of an object file, which could pass
// for a complete program.
void empty_object_file() {
  output_empty_file(object_being_written);
}

void write_object_file(const std::string& path) {
  OutputFile out;
  if (!output_open(&out, path))
    run_fail("Could not open output file \"%s\": %s", path.c_str(), reason());
  object_being_written = path;
  object_file = &out;
  object_write(&out, code_words(), code_size());
  const int error = output_close(&out);
  object_file = nullptr;
  if (error == 0) return;
  empty_object_file();
  run_fail("Could not write output file \"%s\": %s", path.c_str(),
           std::strerror(error));
}

// A map cut short is no document: it is emptied as the object file is.
void write_map(const char* source, const RunPaths& paths) {
  map_write(&map_file, source);
  const int error = output_close(&map_file);
  if (error == 0) return;
  output_empty_file(paths.map);
  run_fail("Could not write map file \"%s\": %s", paths.map.c_str(),
           std::strerror(error));
}

void close_listing(const RunPaths& paths) {
  const int error = output_close(&listing_file);
  if (error != 0)
    run_fail("Could not write listing file \"%s\": %s", paths.listing.c_str(),
             std::strerror(error));
}

// The sizes are the assemble pass's.
void write_listing(const RunOptions& options) {
  OutputFile* out = listing_output(options);
  listing_write_lines(out, analysis_source(), options.radix);
  listing_write_symbols(out, options.radix);
}

void finish_listing(const RunOptions& options, const RunPaths& paths) {
  listing_write_sizes(listing_output(options), static_cast<int>(code_size()),
                      ram_next());
  if (!options.to_stdout) close_listing(paths);
}

// The reports that read the finished run, on standard output, in their
// order: the compare's, the ROM budget, the statistics.
int report(const RunOptions& options, const RunPaths& paths) {
  OutputFile* out = standard_output();
  const bool matches =
      options.check == nullptr ||
      compare_report(out, analysis_source(), paths.object.c_str(),
                     paths.reference.c_str(), options.quiet);
  if (options.profile) profile_print(out, options.profile_rows);
  if (options.statistics) statistics_print(out);
  return matches ? 0 : 1;
}

RunPaths paths_of(const RunOptions& options, const char* source) {
  RunPaths paths;
  paths.object = derive_path(source, ".hack");
  if (options.listing && !options.to_stdout)
    paths.listing = derive_path(source, ".lst");
  if (options.map != nullptr) paths.map = options.map;
  if (options.check != nullptr) paths.reference = options.check;
  return paths;
}

// The phases of a run, in their fixed order: names checked, reference
// read, listing and map created, source assembled and resolved, warnings,
// object file and map written, then listing, size lines, compare report,
// ROM budget and statistics.
int run_phases(const RunOptions& options, const char* source,
               const RunPaths& paths) {
  messages_begin(options.diagnostics, source, options.max_errors);
  refuse_files_that_clash(source, paths);
  if (options.check != nullptr) load_reference(paths.reference.c_str());
  open_outputs(options, paths);
  OutputFile* out = standard_output();
  if (!options.quiet) {
    std::string line = "Assembling " + escape_controls(source) + " to " +
                       escape_controls(paths.object) + "\n";
    output_put(out, line);
  }
  assemble(options, source);
  write_object_file(paths.object);
  if (options.map != nullptr) write_map(source, paths);
  if (options.listing) write_listing(options);
  if (!options.quiet && !(options.listing && options.to_stdout))
    output_put(out, size_lines(static_cast<int>(code_size()), ram_next()));
  if (options.listing) finish_listing(options, paths);
  return report(options, paths);
}

}  // namespace

int run_assembler(int argc, char** argv) {
  prepare_process();
  std::set_new_handler(out_of_memory);
  statistics_start();
  RunOptions options;
  const char* source = read_arguments(argc, argv, &options);
  if (options.lsp) return lsp_serve_standard();
  if (options.test) {
    const int status = run_test_scripts(options);
    finish_standard_output();
    return status;
  }
  const int status = run_phases(options, source, paths_of(options, source));
  finish_standard_output();
  messages_finish();
  return status;
}

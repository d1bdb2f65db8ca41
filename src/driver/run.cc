#include "driver/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/fatal.h"
#include "compare/compare.h"
#include "core/core.h"
#include "lsp/lsp.h"
#include "output/output.h"
#include "translate/translate.h"

namespace {

// The outputs that are created before the source is read, so that a
// failed run leaves them empty.
OutputFile listing_file;
OutputFile map_file;
std::string object_being_written;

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
  if (!good) run_fail("%s", run_reference_problem(path, bad_line).c_str());
}

void open_outputs(const RunOptions& options, const RunPaths& paths) {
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

// What the options ask of the run, in the core's terms.
RunRequest request_of(const RunOptions& options) {
  RunRequest request{};
  request.warn = options.warn;
  request.max_errors = options.max_errors;
  request.listing = options.listing;
  request.radix = options.radix;
  request.map = options.map != nullptr;
  request.check = options.check != nullptr;
  request.profile = options.profile;
  request.profile_rows = options.profile_rows;
  request.columns = options.diagnostics != DIAGNOSTICS_CLASSIC;
  request.quiet = options.quiet;
  return request;
}

// A run that warned under --werror fails as on an error: no object file,
// and a listing file stays as it was created, empty.
void assemble(const RunOptions& options, const char* source) {
  FILE* file = std::fopen(source, "rb");
  if (file == nullptr)
    run_fail("Could not open input file \"%s\": %s", source, reason());
  analyse_file(file, run_analysis_options(request_of(options)));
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

// The run being written, for the calls between its outputs.
OutputFile object_file;
const RunOptions* writing_options;
const RunPaths* writing_paths;

void open_object_file(const std::string& path) {
  if (!output_open(&object_file, path))
    run_fail("Could not open output file \"%s\": %s", path.c_str(), reason());
  object_being_written = path;
  fatal_set_cleanup(empty_object_file);
}

void close_object_file(const std::string& path) {
  const int error = output_close(&object_file);
  fatal_set_cleanup(nullptr);
  if (error == 0) return;
  empty_object_file();
  run_fail("Could not write output file \"%s\": %s", path.c_str(),
           std::strerror(error));
}

// A map cut short is no document: it is emptied as the object file is.
void close_map(const RunPaths& paths) {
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

// Each file is checked as soon as it is written; the status lines follow
// the listing unless the listing is on standard output.
void after_output(RunOutput kind) {
  const RunOptions& options = *writing_options;
  const RunPaths& paths = *writing_paths;
  if (kind == RUN_OBJECT) close_object_file(paths.object);
  if (kind == RUN_MAP && options.map != nullptr) close_map(paths);
  if (kind != RUN_LISTING) return;
  if (!options.quiet && !(options.listing && options.to_stdout))
    output_put(standard_output(),
               size_lines(static_cast<int>(code_size()), ram_next()));
  if (options.listing && !options.to_stdout) close_listing(paths);
}

// The outputs in the core's order, the reports on standard output, then
// the statistics.
int write_outputs(const RunOptions& options, const char* source,
                  const RunPaths& paths) {
  open_object_file(paths.object);
  writing_options = &options;
  writing_paths = &paths;
  OutputFile* out = standard_output();
  RunTargets targets{
      {&object_file, &map_file, listing_output(options), out, out},
      after_output,
      source,
      paths.object.c_str(),
      paths.reference.c_str()};
  const bool matches = run_write(request_of(options), targets);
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
// then the outputs in the core's order (object file, map, listing and
// size lines, compare report, ROM budget) and the statistics.
int run_phases(const RunOptions& options, const char* source,
               const RunPaths& paths) {
  messages_begin(options.diagnostics, source, options.max_errors);
  refuse_files_that_clash(source, paths);
  if (options.check != nullptr) load_reference(paths.reference.c_str());
  open_outputs(options, paths);
  OutputFile* out = standard_output();
  if (!options.quiet) {
    std::string line =
        std::string("Assembling ") + source + " to " + paths.object + "\n";
    output_put(out, line);
  }
  assemble(options, source);
  return write_outputs(options, source, paths);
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

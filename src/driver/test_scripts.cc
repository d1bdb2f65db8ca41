/*
 * Runs test scripts in turn, prints their summary, writes the optional results and JUnit documents
 * and turns the outcomes into an exit status. Each script goes to script_run with callbacks bound
 * to its own folder, through which it reads and creates files. The paths of unfinished outputs are
 * kept at file level because the fatal cleanup takes no arguments. That cleanup is active only
 * from after the documents are opened until they are closed.
 */
#include "driver/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "core/core.h"

// `tolvar --test`: the runner's files are the file system's, each named
// relative to its script's folder; its texts go to standard output and
// error.

namespace {

// The files one script reads and writes.
struct FolderFiles {
  std::string folder;  // with its final separator, or empty for "."
  std::string script;
  // Grows with each successful read_file, and clash_of searches it before an output is opened.
  std::vector<std::string> read;  // paths, for refusing to write over one
  const RunOptions* options;
};

// Outputs that a run ended by exhausted memory must not leave cut short.
std::string results_path;
std::string junit_path;
// The output file the current script opened last; empty while there is none, which makes the
// cleanup skip it.
std::string output_path;

void empty_unfinished_files() {
  for (const std::string* path : {&output_path, &results_path, &junit_path})
    if (!path->empty()) output_empty_file(*path);
}

bool is_separator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

std::string folder_of(const std::string& script) {
  // Scans back to the last separator and keeps it: "tests/add.tst" gives "tests/", and "add.tst"
  // gives an empty string. Either can be put directly before a file name, which is what path_in
  // does.
  size_t end = script.size();
  while (end > 0 && !is_separator(script[end - 1]))
    end -= 1;
  return script.substr(0, end);
}

std::string path_in(const FolderFiles* files, const std::string& name) {
  return files->folder + name;
}

bool read_whole(const std::string& path, std::string* bytes,
                std::string* reason) {
  // Binary mode keeps line ends as they are in the file.
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *reason = std::strerror(errno);
    return false;
  }
  bytes->clear();
  char chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes->append(chunk, got);
  // The error is taken before fclose, which may change errno. EIO stands in when the stream failed
  // but errno is 0, so that a failed read is not mistaken for success.
  const int error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(file);
  if (error == 0) return true;
  *reason = std::strerror(error);
  return false;
}

bool read_file(void* context, const std::string& name, std::string* bytes,
               std::string* reason) {
  FolderFiles* files = static_cast<FolderFiles*>(context);
  const std::string path = path_in(files, name);
  if (!read_whole(path, bytes, reason)) return false;
  files->read.push_back(path);
  return true;
}

// The output may be none of the files the run reads or writes besides it.
const char* clash_of(const FolderFiles* files, const std::string& path) {
  // Canonical names make different spellings of a path compare equal. The first clash found
  // supplies the reason, and a null result means the path may be written.
  const std::string name = canonical_name(path);
  for (const std::string& read : files->read)
    if (canonical_name(read) == name || same_file(read.c_str(), path.c_str()))
      return "it is a file the script reads";
  if (canonical_name(files->script) == name ||
      same_file(files->script.c_str(), path.c_str()))
    return "it is the script";
  for (const char* other : {files->options->results, files->options->junit})
    if (other != nullptr && canonical_name(other) == name)
      return other == files->options->results ? "it is the results file"
                                              : "it is the JUnit file";
  return nullptr;
}

bool create_file(void* context, const std::string& name, OutputFile* out,
                 std::string* reason) {
  FolderFiles* files = static_cast<FolderFiles*>(context);
  const std::string path = path_in(files, name);
  // The check comes before output_open, so a refused path is never opened for writing.
  const char* clash = clash_of(files, path);
  if (clash != nullptr) {
    *reason = clash;
    return false;
  }
  if (!output_open(out, path)) {
    *reason = std::strerror(errno);
    return false;
  }
  // Recorded only once the file is open, so the cleanup does not empty a file that this run could
  // not open.
  output_path = path;
  return true;
}

void discard_file(void* context, const std::string& name) {
  output_empty_file(path_in(static_cast<FolderFiles*>(context), name));
}

ScriptForm form_of(DiagnosticStyle style) {
  switch (style) {
  case DIAGNOSTICS_GNU:
    return SCRIPT_GNU;
  case DIAGNOSTICS_JSON:
    return SCRIPT_JSON;
  default:
    return SCRIPT_CLASSIC;
  }
}

// A script that cannot be read is an error of its own, without a place.
ScriptResult unreadable(const std::string& name, const std::string& reason,
                        ScriptForm form, OutputFile* err) {
  ScriptDiagnostic d{SCRIPT_CANNOT_READ, 0, 0, 0, "cannot read: " + reason, {}};
  ScriptResult result;
  result.name = name;
  result.outcome = OUTCOME_ERROR;
  // The stored message is in the classic form whatever style was chosen; only the text sent to err
  // follows the requested form.
  result.message = script_error_text(d, name, "", SCRIPT_CLASSIC);
  // Standard output is flushed first so that earlier results appear before this error when both
  // streams go to one terminal.
  output_flush_stream(standard_output());
  output_put(err, script_error_text(d, name, "", form));
  output_flush_stream(err);
  return result;
}

ScriptResult run_one(const RunOptions& options, const std::string& script,
                     OutputFile* err) {
  ScriptOptions run{options.max_ticks, options.quiet,
                    form_of(options.diagnostics)};
  std::string text;
  std::string reason;
  if (!read_whole(script, &text, &reason))
    return unreadable(script, reason, run.form, err);
  // The callbacks hold a pointer to this local, so it must outlive the script_run call.
  FolderFiles files{folder_of(script), script, {}, &options};
  const ScriptFiles callbacks{&files, read_file, create_file, discard_file};
  ScriptResult result =
      script_run(script, text, callbacks, run, standard_output(), err);
  // This script's output is finished. Without the reset, a fatal end during a later script would
  // empty it.
  output_path.clear();
  return result;
}

void open_document(OutputFile* out, const char* path, const char* role) {
  if (path == nullptr) return;
  if (!output_open(out, path))
    run_fail("Could not open %s file \"%s\": %s", role, path,
             std::strerror(errno));
}

// A document cut short is no document: it is emptied, as the object
// file is.
bool close_document(OutputFile* out, const char* path, std::string* problem,
                    const char* role) {
  if (path == nullptr) return true;
  const int error = output_close(out);
  if (error == 0) return true;
  output_empty_file(path);
  // Only the first problem is kept, but a second failing document is still emptied.
  if (problem->empty())
    append_format(problem, "Could not write %s file \"%s\": %s", role, path,
                  std::strerror(error));
  return false;
}

// An error outranks a failure wherever it stands: passed, failed, error gives -1, while passed,
// failed gives 1. An empty list gives 0.
int status_of(const std::vector<ScriptResult>& results) {
  int status = 0;
  for (const ScriptResult& r : results) {
    if (r.outcome == OUTCOME_ERROR) return -1;
    if (r.outcome != OUTCOME_PASSED) status = 1;
  }
  return status;
}

}  // namespace

int run_test_scripts(const RunOptions& options) {
  // The first script is read here without a check of the count, so the caller must supply at least
  // one.
  messages_begin(options.diagnostics, options.scripts[0], 1);
  refuse_test_files_that_clash(options);
  OutputFile results_file;
  OutputFile junit_file;
  // Opening the documents before any script runs brings out an unwritable path before time is
  // spent on the tests.
  open_document(&results_file, options.results, "results");
  open_document(&junit_file, options.junit, "JUnit");
  results_path = options.results != nullptr ? options.results : "";
  junit_path = options.junit != nullptr ? options.junit : "";
  // The paths are set before the cleanup is registered, since it reads them.
  fatal_set_cleanup(empty_unfinished_files);
  OutputFile err;
  output_open_stream(&err, stderr);
  std::vector<ScriptResult> results;
  for (int i = 0; i < options.script_count; ++i)
    results.push_back(run_one(options, options.scripts[i], &err));
  output_put(standard_output(), script_summary(results));
  if (options.results != nullptr) script_write_results(&results_file, results);
  if (options.junit != nullptr) script_write_junit(&junit_file, results);
  std::string problem;
  close_document(&results_file, options.results, &problem, "results");
  close_document(&junit_file, options.junit, &problem, "JUnit");
  // Both documents are closed by now; a later fatal end must not empty them.
  fatal_set_cleanup(nullptr);
  output_close(&err);
  // The message stands alone, not among a loaded program's diagnostics.
  analysis_reset();
  // Reported only after both documents have been closed, so a failure in one does not keep the
  // other from being finished.
  if (!problem.empty()) run_fail("%s", problem.c_str());
  return status_of(results);
}

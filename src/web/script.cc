/*
 * Runs one test script against files held in memory and keeps each text it yields in a slot of
 * test_outputs. The caller empties the table of files, adds each by name and then starts the run,
 * whose callbacks look names up in that table instead of on a disk. Table and slots are globals,
 * so outputs last until the next run begins, and that run makes earlier pointers to them stale.
 * Listing the names a script uses reads the script without running it and fills a buffer of its
 * own.
 */
#include "web/web.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/output_file.h"
#include "script/script.h"

// A test script run from memory: the files it names are the page's, and
// everything it writes is kept for the page to read, the texts that
// `tolvar --test` prints on its outputs among them.

namespace {

// What the last run gave, by kind.
enum TestOutput {
  TEST_STDOUT,
  TEST_STDERR,
  TEST_OUT,       // the output file the script wrote
  TEST_OUT_NAME,  // its name, as the script names it
  TEST_OUTCOME,
  TEST_RESULTS,  // the document of --results
  TEST_JUNIT,
  TEST_OUTPUT_COUNT,
};

// ORDER TestOutput.
constexpr const char* TEST_OUTPUT_NAMES[] = {
    "stdout", "stderr", "out", "outName", "outcome", "results", "junit",
};
// Catches a kind added without a name, but not two names in the wrong order.
static_assert(std::size(TEST_OUTPUT_NAMES) == TEST_OUTPUT_COUNT);

// ORDER ScriptOutcome.
constexpr const char* OUTCOME_NAMES[] = {"passed", "failed", "stopped",
                                         "error"};

struct MemoryFiles {
  std::vector<std::pair<std::string, std::string>> given;
  std::vector<std::string> read;  // for refusing to write over one
  std::string script;
  std::string* written;
};

MemoryFiles files;
std::string test_outputs[TEST_OUTPUT_COUNT];

// Searches from the front, so the first of two files given under one name wins. The pointer is
// into files.given and holds only until that changes.
const std::string* file_named(const std::string& name) {
  for (const auto& [given, bytes] : files.given)
    if (given == name) return &bytes;
  return nullptr;
}

bool read_file(void*, const std::string& name, std::string* bytes,
               std::string* reason) {
  const std::string* found = file_named(name);
  if (found == nullptr) {
    *reason = std::strerror(ENOENT);
    return false;
  }
  *bytes = *found;
  // Noted only once found: a name that was missing can still be created later in the run.
  files.read.push_back(name);
  return true;
}

// Names are compared as spelt, and both refusals come before the slots are touched, so a refused
// name leaves an earlier output file whole.
bool create_file(void*, const std::string& name, OutputFile* out,
                 std::string* reason) {
  if (name == files.script) {
    *reason = "it is the script";
    return false;
  }
  for (const std::string& read : files.read)
    if (read == name) {
      *reason = "it is a file the script reads";
      return false;
    }
  // There is one slot for an output file: a second one replaces the first's bytes and name.
  test_outputs[TEST_OUT].clear();
  test_outputs[TEST_OUT_NAME] = name;
  output_open_memory(out, &test_outputs[TEST_OUT]);
  return true;
}

void discard_file(void*, const std::string&) {
  test_outputs[TEST_OUT].clear();
}

// The exit status --test gives for one script.
int status_of(ScriptOutcome outcome) {
  if (outcome == OUTCOME_ERROR) return 255;
  return outcome == OUTCOME_PASSED ? 0 : 1;
}

// The commands that name a file, by the word that starts them.
void append_names(const std::vector<ScriptCommand>& commands,
                  std::string* names) {
  for (const ScriptCommand& c : commands) {
    const char* word = c.kind == COMMAND_LOAD          ? "load"
                       : c.kind == COMMAND_COMPARE_TO  ? "compare-to"
                       : c.kind == COMMAND_OUTPUT_FILE ? "output-file"
                                                       : nullptr;
    if (word != nullptr) *names += std::string(word) + " " + c.text + "\n";
    // A command comes before its body, which keeps script order at any depth.
    append_names(c.body, names);
  }
}

std::string names_given;

}  // namespace

void tolvar_test_begin() {
  files.given.clear();
}

void tolvar_test_file(const char* name, const char* bytes, int size) {
  files.given.emplace_back(name, std::string(bytes, static_cast<size_t>(size)));
}

int tolvar_test(const char* name, const char* text, int size, double max_ticks,
                int quiet, int form) {
  // Swapping with an empty string gives the memory back, where clear() would usually keep the
  // capacity.
  for (std::string& output : test_outputs)
    std::string().swap(output);
  // Names left from the last run would make create_file refuse them in this one.
  files.read.clear();
  files.script = name;
  // The cast drops a fraction, so 1000.9 ticks become 1000; the whole part must fit uint64_t.
  const ScriptOptions options{static_cast<uint64_t>(max_ticks), quiet != 0,
                              static_cast<ScriptForm>(form)};
  const ScriptFiles callbacks{nullptr, read_file, create_file, discard_file};
  OutputFile out, err;
  output_open_memory(&out, &test_outputs[TEST_STDOUT]);
  output_open_memory(&err, &test_outputs[TEST_STDERR]);
  std::vector<ScriptResult> results;
  results.push_back(
      script_run(name, std::string_view(text, static_cast<size_t>(size)),
                 callbacks, options, &out, &err));
  output_put(&out, script_summary(results));
  output_close(&out);
  output_close(&err);
  OutputFile document;
  output_open_memory(&document, &test_outputs[TEST_RESULTS]);
  script_write_results(&document, results);
  output_close(&document);
  output_open_memory(&document, &test_outputs[TEST_JUNIT]);
  script_write_junit(&document, results);
  output_close(&document);
  test_outputs[TEST_OUTCOME] = OUTCOME_NAMES[results[0].outcome];
  files.given.clear();
  return status_of(results[0].outcome);
}

const char* tolvar_test_names(const char* text, int size) {
  Script script;
  script_read(std::string_view(text, static_cast<size_t>(size)), &script);
  names_given.clear();
  append_names(script.commands, &names_given);
  return names_given.c_str();
}

int tolvar_test_output_count() {
  return TEST_OUTPUT_COUNT;
}

const char* tolvar_test_output(int kind) {
  return kind >= 0 && kind < TEST_OUTPUT_COUNT ? test_outputs[kind].c_str()
                                               : "";
}

// Goes with the pointer, since a text may hold zero bytes, where a C string would end early.
int tolvar_test_output_size(int kind) {
  return kind >= 0 && kind < TEST_OUTPUT_COUNT
             ? static_cast<int>(test_outputs[kind].size())
             : 0;
}

const char* tolvar_test_output_name(int kind) {
  return kind >= 0 && kind < TEST_OUTPUT_COUNT ? TEST_OUTPUT_NAMES[kind] : "";
}

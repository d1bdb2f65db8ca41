// libFuzzer target: one input is a test script and, after its first byte
// 0, the bytes of every file it may read (a program, an object file, a
// compare file), run from memory with a small tick budget, as the browser
// build runs it. The run must end in one of its outcomes, say an error
// exactly when it has one, keep the output file's lines as rows of the
// columns, and give results and JUnit documents that parse. Any sanitizer
// report, crash or broken promise below is a finding.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "script/script.h"

namespace {

constexpr uint64_t BUDGET = 20000;

struct Files {
  std::string data;  // what every named file holds
  std::map<std::string, std::string> written;
};

bool read_file(void* context, const std::string&, std::string* bytes,
               std::string*) {
  *bytes = static_cast<Files*>(context)->data;
  return true;
}

bool create_file(void* context, const std::string& name, OutputFile* out,
                 std::string*) {
  std::string& text = static_cast<Files*>(context)->written[name];
  text.clear();
  output_open_memory(out, &text);
  return true;
}

void discard_file(void* context, const std::string& name) {
  static_cast<Files*>(context)->written[name].clear();
}

// Every line written is a row: it begins and ends with a bar.
void check_output(const Files& files) {
  for (const auto& [name, text] : files.written) {
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find('\n', start);
      if (end == std::string::npos || end == start) std::abort();
      if (text[start] != '|' || text[end - 1] != '|') std::abort();
      start = end + 1;
    }
  }
}

void check_documents(const std::vector<ScriptResult>& results) {
  std::string json;
  OutputFile out;
  output_open_memory(&out, &json);
  script_write_results(&out, results);
  output_close(&out);
  rapidjson::Document document;
  document.Parse(json.c_str());
  if (document.HasParseError() || !document.IsObject()) std::abort();
  std::string xml;
  output_open_memory(&out, &xml);
  script_write_junit(&out, results);
  output_close(&out);
  if (xml.find("</testsuites>") == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string script = input.substr(0, zero);
  Files files;
  if (zero != std::string::npos) files.data = input.substr(zero + 1);
  const ScriptFiles callbacks{&files, read_file, create_file, discard_file};
  std::string said;
  std::string errors;
  OutputFile out;
  OutputFile err;
  output_open_memory(&out, &said);
  output_open_memory(&err, &errors);
  const ScriptForm form = static_cast<ScriptForm>(size % 3);
  const ScriptOptions options{BUDGET, false, form};
  const ScriptResult result =
      script_run("f.tst", script, callbacks, options, &out, &err);
  output_close(&out);
  output_close(&err);
  Script read;
  script_read(script, &read);
  if (read.failed && result.outcome != OUTCOME_ERROR) std::abort();
  if ((result.outcome == OUTCOME_ERROR) != !errors.empty()) std::abort();
  if (result.ticks > BUDGET) std::abort();
  if (result.outcome == OUTCOME_FAILED && result.report.empty()) std::abort();
  check_output(files);
  check_documents({result});
  return 0;
}

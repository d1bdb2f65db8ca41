#include "web/web.h"

#include <malloc.h>

#include <rapidjson/document.h>

#include <iterator>
#include <string>

#include "common/json_allocator.h"
#include "common/output_file.h"
#include "common/text.h"
#include "compare/compare.h"
#include "core/core.h"
#include "output/output.h"
#include "translate/translate.h"

namespace {

using OptionsDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>,
                               rapidjson::MemoryPoolAllocator<JsonAllocator>,
                               JsonAllocator>;
using OptionsValue = OptionsDocument::ValueType;

// The outputs a script reads, by kind: the run's own first, in the core's
// order, then the documents of this entry.
enum WebOutput {
  WEB_DIAGNOSTICS = RUN_OUTPUT_COUNT,  // the document of --diagnostics=json
  WEB_RECORDS = RUN_OUTPUT_COUNT + 1,  // what the page reads rather than text
  WEB_OUTPUT_COUNT = RUN_OUTPUT_COUNT + 2,
};

// Each kind's name, by kind: the table tracks RunOutput and WebOutput.
constexpr const char* OUTPUT_NAMES[] = {
    "hack", "map", "listing", "compare", "profile", "diagnostics", "records",
};
static_assert(std::size(OUTPUT_NAMES) == WEB_OUTPUT_COUNT);

// What a page may ask for, as the command line's options.
struct WebOptions {
  std::string name = "prog.asm";
  std::string reference_name = "ref.hack";
  RunRequest request{};
};

std::string outputs[WEB_OUTPUT_COUNT];
std::string problem;

// The script has checked every value; what is missing keeps its default.
void read_listing(const OptionsValue& value, RunRequest* request) {
  request->listing = value.IsTrue() || value.IsString();
  if (!value.IsString()) return;
  const std::string radix = value.GetString();
  request->radix = radix == "dec"   ? RADIX_DECIMAL
                   : radix == "hex" ? RADIX_HEX
                                    : RADIX_DEFAULT;
}

void read_profile(const OptionsValue& value, RunRequest* request) {
  request->profile = value.IsTrue() || value.IsUint();
  if (value.IsUint()) request->profile_rows = value.GetUint();
}

void read_string(const OptionsDocument& document, const char* key,
                 std::string* to) {
  if (document.HasMember(key) && document[key].IsString())
    *to = document[key].GetString();
}

WebOptions read_options(const char* json) {
  WebOptions options;
  RunRequest& request = options.request;
  request.max_errors = 1;
  request.columns = true;
  OptionsDocument document;
  document.Parse(json);
  if (document.HasParseError() || !document.IsObject()) return options;
  read_string(document, "name", &options.name);
  read_string(document, "referenceName", &options.reference_name);
  if (document.HasMember("listing"))
    read_listing(document["listing"], &request);
  request.warn = document.HasMember("warn") && document["warn"].IsTrue();
  if (document.HasMember("maxErrors") && document["maxErrors"].IsUint())
    request.max_errors = document["maxErrors"].GetUint();
  request.map = document.HasMember("map") && document["map"].IsTrue();
  if (document.HasMember("profile"))
    read_profile(document["profile"], &request);
  return options;
}

// Whatever is written goes to the output of its kind.
class Sink {
 public:
  explicit Sink(int kind) { output_open_memory(&out_, &outputs[kind]); }
  ~Sink() { output_close(&out_); }
  OutputFile* get() { return &out_; }

 private:
  OutputFile out_;
};

// The reference, read whole, as --check reads it first; what is wrong
// with it, or "" when it is an object file.
std::string read_reference(const char* bytes, size_t size, const char* name) {
  compare_begin();
  int64_t bad_line = 0;
  if (compare_take(bytes, size, &bad_line) && compare_end(&bad_line)) return {};
  return run_reference_problem(name, bad_line);
}

// The lines of the source, as the listing has a row for each.
size_t source_lines(SourceText source) {
  size_t lines = 0;
  for (size_t i = 0; i < source.size; ++i)
    lines += source.data[i] == '\n';
  return lines + (source.size > 0 && source.data[source.size - 1] != '\n');
}

// The records of a run that assembled: the listing's rows that are source
// lines, and the compare's differences and lengths.
void write_records(const RunRequest& request, SourceText source) {
  std::string& out = outputs[WEB_RECORDS];
  append_format(&out, "{\"listing_rows\":%zu",
                request.listing ? source_lines(source) : 0);
  if (request.check) {
    append_format(&out, ",\"assembled\":%zu,\"expected\":%zu", code_size(),
                  compare_reference_size());
    out += ",\"differences\":[";
    const char* comma = "";
    for (const CompareDifference& d : compare_shown()) {
      append_format(&out, "%s[%zu,%lld]", comma, d.address,
                    static_cast<long long>(d.line));
      comma = ",";
    }
    out += "]";
  }
  out += "}";
}

int run(const WebOptions& options, SourceText source) {
  analyse(source, run_analysis_options(options.request));
  if (analysis_failed()) return 255;
  Sink object(RUN_OBJECT), map(RUN_MAP), listing(RUN_LISTING),
      compare(RUN_COMPARE), profile(RUN_PROFILE);
  const std::string object_name = derive_path(options.name, ".hack");
  RunTargets targets{
      {object.get(), map.get(), listing.get(), compare.get(), profile.get()},
      nullptr,
      options.name.c_str(),
      object_name.c_str(),
      options.reference_name.c_str()};
  const bool matches = run_write(options.request, targets);
  write_records(options.request, source);
  return matches ? 0 : 1;
}

}  // namespace

int tolvar_assemble(const char* text, int size, const char* json,
                    const char* reference, int reference_size) {
  for (std::string& output : outputs)
    std::string().swap(output);
  WebOptions options = read_options(json);
  options.request.check = reference != nullptr;
  const SourceText source{text, static_cast<size_t>(size)};
  const std::string bad =
      options.request.check
          ? read_reference(reference, static_cast<size_t>(reference_size),
                           options.reference_name.c_str())
          : std::string();
  int status = 255;
  if (bad.empty()) {
    status = run(options, source);
  } else {
    analysis_reset();
    analysis_add_io(bad);
  }
  diagnostics_write_json(Sink(WEB_DIAGNOSTICS).get(), options.name.c_str());
  return status;
}

int tolvar_output_count() {
  return WEB_OUTPUT_COUNT;
}

const char* tolvar_output(int kind) {
  return kind >= 0 && kind < WEB_OUTPUT_COUNT ? outputs[kind].c_str() : "";
}

int tolvar_output_size(int kind) {
  return kind >= 0 && kind < WEB_OUTPUT_COUNT
             ? static_cast<int>(outputs[kind].size())
             : 0;
}

const char* tolvar_output_name(int kind) {
  return kind >= 0 && kind < WEB_OUTPUT_COUNT ? OUTPUT_NAMES[kind] : "";
}

const char* tolvar_reference_problem(const char* reference, int size,
                                     const char* name) {
  problem = read_reference(reference, static_cast<size_t>(size), name);
  compare_begin();
  return problem.c_str();
}

int tolvar_memory_in_use() {
  return static_cast<int>(mallinfo().uordblks);
}

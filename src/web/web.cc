#include "web/web.h"

#include <malloc.h>

#include <rapidjson/document.h>

#include <string>

#include "common/json_allocator.h"
#include "common/output_file.h"
#include "compare/compare.h"
#include "core/core.h"
#include "map/map.h"
#include "output/output.h"
#include "profile/profile.h"
#include "translate/translate.h"

namespace {

using OptionsDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>,
                               rapidjson::MemoryPoolAllocator<JsonAllocator>,
                               JsonAllocator>;
using OptionsValue = OptionsDocument::ValueType;

// What a page may ask for, as the command line's options.
struct WebOptions {
  std::string name = "prog.asm";
  bool listing = false;
  ListingRadix radix = RADIX_DEFAULT;
  bool warn = false;
  size_t max_errors = 1;
  bool check = false;
  std::string reference;
  bool profile = false;
  long profile_rows = 0;
  bool map = true;
};

std::string outputs[WEB_OUTPUT_COUNT];

void read_listing(const OptionsValue& value, WebOptions* options) {
  options->listing = value.IsTrue() || value.IsString();
  if (!value.IsString()) return;
  const std::string radix = value.GetString();
  options->radix = radix == "dec"   ? RADIX_DECIMAL
                   : radix == "hex" ? RADIX_HEX
                                    : RADIX_DEFAULT;
}

WebOptions read_options(const char* json) {
  WebOptions options;
  OptionsDocument document;
  document.Parse(json);
  if (document.HasParseError() || !document.IsObject()) return options;
  if (document.HasMember("name") && document["name"].IsString())
    options.name = document["name"].GetString();
  if (document.HasMember("listing"))
    read_listing(document["listing"], &options);
  options.warn = document.HasMember("warn") && document["warn"].IsTrue();
  if (document.HasMember("maxErrors") && document["maxErrors"].IsUint())
    options.max_errors = document["maxErrors"].GetUint();
  if (document.HasMember("reference") && document["reference"].IsString()) {
    options.check = true;
    options.reference.assign(document["reference"].GetString(),
                             document["reference"].GetStringLength());
  }
  options.map = !(document.HasMember("map") && document["map"].IsFalse());
  if (document.HasMember("profile")) {
    const OptionsValue& profile = document["profile"];
    options.profile = profile.IsTrue() || profile.IsUint();
    if (profile.IsUint()) options.profile_rows = profile.GetUint();
  }
  return options;
}

// Whatever is written goes to the output of its kind.
class Sink {
 public:
  explicit Sink(WebOutput kind) { output_open_memory(&out_, &outputs[kind]); }
  ~Sink() { output_close(&out_); }
  OutputFile* get() { return &out_; }

 private:
  OutputFile out_;
};

// The reference, read whole, as --check reads it first; what is wrong
// with it, or "" when it is an object file.
std::string read_reference(const std::string& text) {
  compare_begin();
  int64_t bad_line = 0;
  if (compare_take(text.data(), text.size(), &bad_line) &&
      compare_end(&bad_line))
    return {};
  return "Could not read reference file \"ref.hack\": line " +
         std::to_string(bad_line) + " is not 16 binary digits";
}

// The outputs of a run that assembled, in the command line's order.
int write_outputs(const WebOptions& options, SourceText source) {
  object_write(Sink(WEB_OBJECT).get(), code_words(), code_size());
  if (options.map) map_write(Sink(WEB_MAP).get(), options.name.c_str());
  if (options.listing) {
    Sink listing(WEB_LISTING);
    listing_write_lines(listing.get(), source, options.radix);
    listing_write_symbols(listing.get(), options.radix);
    listing_write_sizes(listing.get(), static_cast<int>(code_size()),
                        ram_next());
  }
  const std::string object = derive_path(options.name, ".hack");
  const bool matches =
      !options.check || compare_report(Sink(WEB_COMPARE).get(), source,
                                       object.c_str(), "ref.hack", false);
  if (options.profile)
    profile_print(Sink(WEB_PROFILE).get(), options.profile_rows);
  return matches ? 0 : 1;
}

int run(const WebOptions& options, SourceText source) {
  AnalysisOptions analysis{};
  analysis.warn = options.warn;
  analysis.max_errors = options.max_errors;
  analysis.every_use = options.listing || options.map;
  analysis.record = true;
  analysis.columns = true;
  analyse(source, analysis);
  if (analysis_failed()) return 255;
  return write_outputs(options, source);
}

}  // namespace

int tolvar_assemble(const char* text, int size, const char* json) {
  for (std::string& output : outputs)
    std::string().swap(output);
  const WebOptions options = read_options(json);
  const SourceText source{text, static_cast<size_t>(size)};
  const std::string problem =
      options.check ? read_reference(options.reference) : std::string();
  int status = 255;
  if (problem.empty()) {
    status = run(options, source);
  } else {
    analysis_reset();
    analysis_add_io(problem);
  }
  diagnostics_write_json(Sink(WEB_DIAGNOSTICS).get(), options.name.c_str());
  return status;
}

const char* tolvar_output(int kind) {
  return kind >= 0 && kind < WEB_OUTPUT_COUNT ? outputs[kind].c_str() : "";
}

int tolvar_output_size(int kind) {
  return kind >= 0 && kind < WEB_OUTPUT_COUNT
             ? static_cast<int>(outputs[kind].size())
             : 0;
}

int tolvar_memory_in_use() {
  return static_cast<int>(mallinfo().uordblks);
}

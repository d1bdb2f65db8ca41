// libFuzzer target: one input is one source, analysed by the core from
// memory, once as the command line's default run (which ends at the first
// error, and reads its plainest lines with the line scanner) and once with
// every error and warning and each use's place (which reads every line
// with the parser), then written as every output of a run: object file,
// listing, map, compare and ROM budget, in memory. The two readings must
// give the same first error and the same words. Any sanitizer report,
// crash or broken promise below is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "compare/compare.h"
#include "core/core.h"
#include "driver/driver.h"
#include "map/map.h"
#include "output/output.h"
#include "profile/profile.h"
#include "translate/translate.h"

namespace {

struct FirstError {
  bool found = false;
  int64_t line = 0;
  std::string message;
};

std::string line_text(SourceText source, int64_t line) {
  Parser parser;
  parser_open(&parser, source);
  if (!parser_read_to(&parser, line)) return {};
  return std::string(parser_line_text(&parser));
}

FirstError first_error(SourceText source) {
  FirstError first;
  for (const Diagnostic& d : analysis_diagnostics()) {
    if (diagnostic_severity(d.code) != SEVERITY_ERROR) continue;
    first = {true, d.line,
             diagnostic_message(d, line_text(source, d.line), false)};
    break;
  }
  return first;
}

size_t source_lines(SourceText source) {
  size_t lines = 0;
  for (size_t i = 0; i < source.size; ++i)
    lines += source.data[i] == '\n';
  return lines + (source.size > 0 && source.data[source.size - 1] != '\n');
}

size_t count_lines(const std::string& text) {
  size_t lines = 0;
  for (char c : text)
    lines += c == '\n';
  return lines;
}

// Skimming a line, as the listing does, gives what reading it does.
void check_skim(SourceText source) {
  Parser skimmed, read;
  parser_open(&skimmed, source);
  parser_open(&read, source);
  while (parser_advance(&read)) {
    if (!parser_skim(&skimmed) ||
        parser_line_kind(&skimmed) != parser_line_kind(&read) ||
        parser_line_text(&skimmed) != parser_line_text(&read))
      std::abort();
  }
  if (parser_skim(&skimmed)) std::abort();
}

// Every range lies within its line, as read.
void check_ranges(SourceText source) {
  Parser parser;
  parser_open(&parser, source);
  for (const Diagnostic& d : analysis_diagnostics()) {
    if (d.line == 0) continue;
    if (!parser_read_to(&parser, d.line)) std::abort();
    const int64_t length =
        static_cast<int64_t>(parser_line_text(&parser).size());
    if (d.column < 1 || d.column + d.length > length + 1) std::abort();
  }
}

// Every resolved word is an instruction, one line of 16 digits each.
void check_object() {
  std::string text;
  OutputFile out;
  output_open_memory(&out, &text);
  object_write(&out, code_words(), code_size());
  output_close(&out);
  for (size_t i = 0; i < code_size(); ++i)
    if (code_words()[i] < 0 || code_words()[i] > 0xFFFF) std::abort();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '0' && c != '1' && !(c == '\n' && i % 17 == 16)) std::abort();
  }
  if (text.size() != 17 * code_size()) std::abort();
}

// One line per source line, then the symbol sections.
void check_listing(SourceText source, ListingRadix radix) {
  std::string text;
  OutputFile out;
  output_open_memory(&out, &text);
  listing_write_lines(&out, source, radix);
  output_close(&out);
  if (count_lines(text) != source_lines(source)) std::abort();
  output_open_memory(&out, &text);
  listing_write_symbols(&out, radix);
  output_close(&out);
}

// The map and the diagnostics parse, and the map has a line for each word.
void check_documents() {
  std::string text;
  OutputFile out;
  output_open_memory(&out, &text);
  map_write(&out, "prog.asm");
  output_close(&out);
  rapidjson::Document map;
  map.Parse(text.c_str());
  if (map.HasParseError() || !map.IsObject()) std::abort();
  if (map["instructions"].Size() != code_size()) std::abort();
  rapidjson::Document diagnostics;
  diagnostics.Parse(diagnostics_json("prog.asm").c_str());
  if (diagnostics.HasParseError() || !diagnostics.IsObject()) std::abort();
}

// The reference holds an @ word, a compute word and a word no instruction
// encodes, so that every input is compared and its differences explained.
void check_reports(SourceText source) {
  const std::string reference =
      "0000000000010000\n1110101010000111\n1000000000000000\n";
  int64_t bad_line = 0;
  compare_begin();
  if (!compare_take(reference.data(), reference.size(), &bad_line) ||
      !compare_end(&bad_line))
    std::abort();
  std::string text;
  OutputFile out;
  output_open_memory(&out, &text);
  compare_report(&out, source, "prog.hack", "ref.hack", false);
  profile_print(&out, 0);
  output_close(&out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SourceText source{reinterpret_cast<const char*>(data), size};
  AnalysisOptions plain{};
  plain.max_errors = 1;
  analyse(source, plain);
  const FirstError expected = first_error(source);
  const std::vector<int> words(code_words(), code_words() + code_size());

  AnalysisOptions every{};
  every.warn = (size & 4) != 0;
  every.every_use = every.record = every.use_places = every.columns = true;
  // The trace of the steps changes nothing the run gives.
  every.trace = (size & 16) != 0;
  analyse(source, every);
  const FirstError found = first_error(source);
  if (found.found != expected.found || found.line != expected.line ||
      found.message != expected.message)
    std::abort();
  check_skim(source);
  check_ranges(source);
  check_documents();
  if ((size & 8) != 0) {
    messages_begin(DIAGNOSTICS_GNU, "prog.asm", 0);
    messages_show();
  }
  if (expected.found) return 0;
  if (words != std::vector<int>(code_words(), code_words() + code_size()))
    std::abort();
  check_object();
  check_listing(source, static_cast<ListingRadix>(size % 3));
  check_reports(source);
  return 0;
}

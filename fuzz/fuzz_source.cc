// libFuzzer target: one input is one source, run through the driver's own
// sequence of phases (assemble, resolve, warnings, object file, map,
// listing, the compare with a reference and the ROM budget) from memory.
// Any sanitizer report, crash or broken promise below is a finding; an
// error that ends the run with its message is an ordinary outcome, unless
// it comes from the listing pass, which repeats checks the assemble pass
// has already passed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <rapidjson/document.h>

#include "common/fatal.h"
#include "driver/driver.h"
#include "translate/translate.h"

namespace {

RunPaths paths;

// The reference holds an @ word, a compute word and a word no instruction
// encodes, so that every input is compared and its differences explained.
void make_work_dir() {
  char pattern[] = "/tmp/tolvar-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  paths.object = std::string(pattern) + "/prog.hack";
  paths.listing = std::string(pattern) + "/prog.lst";
  paths.map = std::string(pattern) + "/prog.json";
  paths.reference = std::string(pattern) + "/ref.hack";
  FILE* file = std::fopen(paths.reference.c_str(), "w");
  if (file == nullptr) std::abort();
  std::fputs("0000000000010000\n1110101010000111\n1000000000000000\n", file);
  std::fclose(file);
}

size_t source_lines(const uint8_t* data, size_t size) {
  size_t lines = 0;
  for (size_t i = 0; i < size; ++i)
    lines += data[i] == '\n';
  return lines + (size > 0 && data[size - 1] != '\n');
}

size_t count_lines(const std::string& text) {
  size_t lines = 0;
  for (char c : text)
    lines += c == '\n';
  return lines;
}

std::string read_file(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) std::abort();
  std::string text;
  char chunk[4096];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    text.append(chunk, got);
  std::fclose(file);
  return text;
}

// Every resolved word is an instruction: nothing is left unknown.
void check_object(size_t words) {
  if (code_size() != words) std::abort();
  for (size_t i = 0; i < words; ++i)
    if (code_words()[i] < 0 || code_words()[i] > 0xFFFF) std::abort();
  const std::string text = read_file(paths.object);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '0' && c != '1' && !(c == '\n' && i % 17 == 16)) std::abort();
  }
  if (text.size() != 17 * words) std::abort();
}

// One line per source line, then the symbol sections and the size lines.
void check_listing(size_t lines) {
  const std::string text = read_file(paths.listing);
  const size_t sections = text.find("\nData Symbols\n\n");
  if (sections == std::string::npos) std::abort();
  if (count_lines(text.substr(0, sections)) != lines) std::abort();
}

// The map parses, and has a line for each word.
void check_map() {
  const std::string text = read_file(paths.map);
  rapidjson::Document map;
  map.Parse(text.c_str());
  if (map.HasParseError() || !map.IsObject()) std::abort();
  if (map["code_size"].GetUint64() != code_size()) std::abort();
  if (map["instructions"].Size() != code_size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (paths.object.empty()) make_work_dir();
  RunOptions options{};
  options.listing = true;
  options.quiet = true;
  options.radix = static_cast<ListingRadix>(size % 3);
  // The warnings and both forms of message run on a share of the inputs.
  options.warn = (size & 4) != 0;
  options.diagnostics = (size & 8) != 0 ? DIAGNOSTICS_GNU : DIAGNOSTICS_CLASSIC;
  options.check = paths.reference.c_str();
  options.map = paths.map.c_str();
  options.profile = true;
  const Source source{"prog.asm", reinterpret_cast<const char*>(data), size};
  try {
    run_phases(options, source, paths);
  } catch (const FatalExit&) {
    // Counting stops once the object file is written: a failure after that
    // came from the listing.
    if (!run_counters()->counting) std::abort();
    return 0;
  }
  check_object(static_cast<size_t>(rom_address()));
  check_listing(source_lines(data, size));
  check_map();
  return 0;
}

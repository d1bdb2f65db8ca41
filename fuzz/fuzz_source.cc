// libFuzzer target: one input is one source file, assembled as a run would
// (assemble, resolve, object file) and, when that succeeds, listed. Any
// sanitizer report, crash or broken promise below is a finding; an error
// that ends the run with its message is an ordinary outcome.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fatal.h"
#include "output/output.h"
#include "symtab/symtab.h"
#include "translate/translate.h"

namespace {

std::string work_dir;
std::string source_path;
std::string object_path;

void make_work_dir() {
  char pattern[] = "/tmp/tolvar-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  work_dir = pattern;
  source_path = work_dir + "/prog.asm";
  object_path = work_dir + "/prog.hack";
}

void write_source(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(source_path.c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size)
    std::abort();
  std::fclose(file);
}

size_t source_lines(const uint8_t* data, size_t size) {
  size_t lines = 0;
  for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  return lines + (size > 0 && data[size - 1] != '\n');
}

// Every resolved word is an instruction: nothing is left unknown.
void check_object(size_t words) {
  if (code_size() != words) std::abort();
  for (size_t i = 0; i < words; ++i)
    if (code_words()[i] < 0 || code_words()[i] > 0xFFFF) std::abort();
  FILE* file = std::fopen(object_path.c_str(), "rb");
  if (file == nullptr) std::abort();
  size_t bytes = 0;
  for (int c; (c = std::fgetc(file)) != EOF; ++bytes)
    if (c != '0' && c != '1' && !(c == '\n' && bytes % 17 == 16)) std::abort();
  std::fclose(file);
  if (bytes != 17 * words) std::abort();
}

// The listing pass repeats checks the assemble pass already passed, so it
// must not fail, and it shows one line per source line.
void check_listing(size_t lines, ListingRadix radix) {
  char* text = nullptr;
  size_t length = 0;
  FILE* stream = open_memstream(&text, &length);
  if (stream == nullptr) std::abort();
  const int words = rom_address();
  try {
    listing_begin(stream, radix);
    assemble_pass(source_path.c_str(), PASS_LIST);
    listing_end();
    std::fflush(stream);
    size_t listed = 0;
    for (size_t i = 0; i < length; ++i) listed += text[i] == '\n';
    if (listed != lines || rom_address() != words) std::abort();
    write_symbol_listing();
    listing_end();
  } catch (const FatalExit&) {
    std::abort();
  }
  std::fclose(stream);
  std::free(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (work_dir.empty()) make_work_dir();
  write_source(data, size);
  symtab_init();
  translate_reset();
  run_counters()->counting = true;
  try {
    assemble_pass(source_path.c_str(), PASS_ASSEMBLE);
    resolve_symbols();
    write_object_file(object_path.c_str(), code_words(), code_size());
  } catch (const FatalExit&) {
    return 0;
  }
  run_counters()->counting = false;
  check_object(static_cast<size_t>(rom_address()));
  const ListingRadix radix = static_cast<ListingRadix>(size % 3);
  check_listing(source_lines(data, size), radix);
  return 0;
}

#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "symtab/symtab.h"

namespace {

std::string scratch_folder() {
  static std::string folder;
  if (folder.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/tolvar.XXXXXX";
    folder = mkdtemp(pattern.data()) ? pattern : "/tmp";
  }
  return folder;
}

}  // namespace

Source memory_source(std::string_view text) {
  return Source{"memory.asm", text.data(), text.size()};
}

std::string scratch_path(std::string_view suffix) {
  static int serial = 0;
  return scratch_folder() + "/file" + std::to_string(++serial) +
         std::string(suffix);
}

std::string read_stream(FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
    text.append(chunk, got);
  return text;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void define_symbol(std::string_view name, int value, uint32_t flags) {
  Symbol* symbol = symtab_intern(name);
  symbol->value = value;
  symbol->flags = flags;
}

void add_reference(std::string_view name, int address) {
  symbol_add_reference(symtab_intern(name), address);
}

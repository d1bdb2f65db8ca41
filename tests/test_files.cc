/*
 * Gives tests unique file paths, whole-file reads and direct writes to symbol records.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string scratch_folder() {
  static std::string folder;
  if (folder.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/tolvar.XXXXXX";
    // mkdtemp replaces the X's in pattern itself, so pattern then names the new folder.
    folder = mkdtemp(pattern.data()) ? pattern : "/tmp";
  }
  return folder;
}

}  // namespace

std::string scratch_path(std::string_view suffix) {
  static int serial = 0;
  // The counter never resets within a run, so equal suffixes still give different paths.
  return scratch_folder() + "/file" + std::to_string(++serial) +
         std::string(suffix);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // An unopenable file inserts nothing, so the result is empty, just as for an empty file.
  text << in.rdbuf();
  return text.str();
}

void define_symbol(std::string_view name, int value, SymbolKind kind) {
  Symbol* symbol = symtab_intern(name);
  symbol->value = value;
  symbol->kind = kind;
}

void add_reference(std::string_view name, int address) {
  symbol_add_reference(symtab_intern(name), address);
}

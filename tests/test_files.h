#ifndef TEST_FILES_H_
#define TEST_FILES_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "symtab/symtab.h"

// A new path in the test's scratch folder, ending in suffix; no file yet.
std::string scratch_path(std::string_view suffix);

// The whole file at path.
std::string read_file(const std::string& path);

// Symbol records as the passes leave them, through the one lookup they use.
void define_symbol(std::string_view name, int value, SymbolKind kind);
void add_reference(std::string_view name, int address);

#endif  // TEST_FILES_H_

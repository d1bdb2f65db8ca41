#ifndef TEST_FILES_H_
#define TEST_FILES_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "reader/reader.h"

// Text held in memory as a source; text must outlive the Source.
Source memory_source(std::string_view text);

// A new path in the test's scratch folder, ending in suffix; no file yet.
std::string scratch_path(std::string_view suffix);

// Everything written to stream since it was opened.
std::string read_stream(FILE* stream);

// The whole file at path.
std::string read_file(const std::string& path);

// Symbol records as the passes leave them, through the one lookup they use.
void define_symbol(std::string_view name, int value, uint32_t flags);
void add_reference(std::string_view name, int address);

#endif  // TEST_FILES_H_

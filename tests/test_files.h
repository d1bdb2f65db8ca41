#ifndef TEST_FILES_H_
#define TEST_FILES_H_

#include <cstdio>
#include <string>
#include <string_view>

// Writes content to a new file in the test's scratch folder; returns its path.
std::string write_temp_file(std::string_view content);

// Everything written to stream since it was opened.
std::string read_stream(FILE* stream);

// The whole file at path.
std::string read_file(const std::string& path);

#endif  // TEST_FILES_H_

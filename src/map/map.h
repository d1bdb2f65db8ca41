#ifndef MAP_MAP_H_
#define MAP_MAP_H_

// A map of a finished run for other tools (emulators, editors): a JSON
// document of the source line of each ROM word and of every symbol with
// its value and uses, written as a stream, never held whole.

#include "common/output_file.h"

// Writes the document for source_name. Needs the assemble pass's records
// of every use (PassOptions::record and every_use).
void map_write(OutputFile* out, const char* source_name);

#endif  // MAP_MAP_H_

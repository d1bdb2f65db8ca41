#ifndef WEB_WEB_H_
#define WEB_WEB_H_

// The browser build's entry: one run of the command line from memory, its
// every text kept for the page, through functions a script can call.

#include <cstddef>

extern "C" {

// Runs the assembly of size bytes of source with the options of a JSON
// object ({"name", "listing", "warn", "maxErrors", "reference",
// "profile", and "map": false to skip the map a caller has no use for, as
// the command line does without --map), as the command line would, and
// returns its exit status: 0, 1 when the reference differs, 255 on a
// failure.
int tolvar_assemble(const char* source, int size, const char* options);

// What the last run wrote there, by kind; "" for what it did not write.
enum WebOutput {
  WEB_OBJECT = 0,       // the object file
  WEB_LISTING = 1,      // the listing file
  WEB_COMPARE = 2,      // what --check prints
  WEB_PROFILE = 3,      // what --profile prints
  WEB_DIAGNOSTICS = 4,  // the document of --diagnostics=json
  WEB_MAP = 5,          // the document of --map
  WEB_OUTPUT_COUNT = 6,
};
const char* tolvar_output(int kind);
int tolvar_output_size(int kind);

// Bytes the allocator has handed out and not had back, to hold memory flat
// over many runs.
int tolvar_memory_in_use();
}

#endif  // WEB_WEB_H_

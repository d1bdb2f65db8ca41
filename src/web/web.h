#ifndef WEB_WEB_H_
#define WEB_WEB_H_

// The browser build's entry: one run of the command line from memory, its
// every text kept for the page, through functions a script can call.

#include <cstddef>

extern "C" {

// Runs the assembly of size bytes of source with the options of a JSON
// object ({"name", "listing", "warn", "maxErrors", "referenceName",
// "profile", "map"}, each as the module's script has checked it) and the
// reference_size bytes of reference (nullptr for none, as without
// --check), as the command line would, and returns its exit status: 0, 1
// when the reference differs, 255 on a failure.
int tolvar_assemble(const char* source, int size, const char* options,
                    const char* reference, int reference_size);

// What the last run wrote there, by kind, from 0 to tolvar_output_count()
// less 1; "" for what it did not write.
int tolvar_output_count();
const char* tolvar_output(int kind);
int tolvar_output_size(int kind);

// The name a script knows an output by ("hack", "listing", "compare",
// "profile", "diagnostics", "map", "records"): the last three are JSON
// documents.
const char* tolvar_output_name(int kind);

// What is wrong with size bytes of reference named name, as --check would
// say it; "" when it is an object file.
const char* tolvar_reference_problem(const char* reference, int size,
                                     const char* name);

// Bytes the allocator has handed out and not had back, to hold memory flat
// over many runs.
int tolvar_memory_in_use();
}

#endif  // WEB_WEB_H_

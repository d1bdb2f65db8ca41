#ifndef MAP_MAP_H_
#define MAP_MAP_H_

// A map of a finished run for other tools (emulators, editors): a JSON
// document of the source line of each ROM word and of every symbol with
// its value and uses, written as a stream, never held whole.

// Creates or empties the map file now, before the source is read, so that
// a failed run leaves it empty; a failure ends the process.
void map_open(const char* path);

// Writes the document for source_name. Needs the assemble pass's records
// of every use (translate_record); run it before the listing pass.
void map_write(const char* source_name);

// Closes the file; a failed write to it ends the process with its message.
void map_close();

#endif  // MAP_MAP_H_

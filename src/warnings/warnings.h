#ifndef WARNINGS_WARNINGS_H_
#define WARNINGS_WARNINGS_H_

// Reads a finished run, after resolution, for what is most likely a
// mistake, though it assembles: a misspelt label, a name whose case slipped,
// a program past the ROM, a word that becomes a compute instruction, a
// variable in screen memory, a label that is not what it looks like.

#include <string_view>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "reader/reader.h"
#include "symtab/symtab.h"

// Appends a record for each finding to found, in source order. With
// columns, each is placed at the range of its line that it is about, read
// from source; else its columns are 0. Needs the assemble pass's records
// (PassOptions::record). A record's hint.text indexes its symbols.
void warnings_find(SourceText source, bool columns,
                   std::vector<Diagnostic>* found);

// The symbols a warning is about: the one its range names, and the one
// the author may have meant; either may be nullptr. Valid until the next
// warnings_find.
struct WarningSymbols {
  const Symbol* subject;
  const Symbol* meant;
};
const WarningSymbols& warning_symbols(const Diagnostic& d);

// The name of a label that no @ line can name says why not; nullptr for a
// name that one can.
const char* warnings_why_unnameable(std::string_view name);

#endif  // WARNINGS_WARNINGS_H_

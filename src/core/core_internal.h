#ifndef CORE_CORE_INTERNAL_H_
#define CORE_CORE_INTERNAL_H_

// Shared by the files of the core and by nothing else.

#include <cstddef>
#include <string>

// The text of an io record, by the index its hint holds.
const std::string& analysis_io_text(size_t index);

#endif  // CORE_CORE_INTERNAL_H_

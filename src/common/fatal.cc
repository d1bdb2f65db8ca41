#include "common/fatal.h"

#include <cstdlib>

namespace {

constexpr int FAILURE_STATUS = -1;

void (*cleanup_hook)() = nullptr;

}  // namespace

void fatal_set_cleanup(void (*cleanup)()) {
  cleanup_hook = cleanup;
}

void out_of_memory() {
  void (*cleanup)() = cleanup_hook;
  cleanup_hook = nullptr;  // a cleanup that runs out itself ends at once
  if (cleanup != nullptr) cleanup();
  std::_Exit(FAILURE_STATUS);
}

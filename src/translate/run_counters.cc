/*
 * One set of counters for the run, raised in place through the shared pointer.
 */
#include "translate/translate.h"

#include "translate/translate_internal.h"

namespace {

RunCounters counters = {};

}  // namespace

RunCounters* run_counters() {
  return &counters;
}

void run_count(int64_t* counter) {
  *counter += 1;
}

void run_counters_reset() {
  counters = {};
}

/*
 * Times a run and formats its counters as a text report. statistics_start stores a clock reading
 * that statistics_print later subtracts, so it has to run first for the elapsed time to mean
 * anything. The whole report is built in one string and handed to the output in a single call.
 */
#include "driver/driver.h"

#include <chrono>
#include <cinttypes>
#include <string>

#include "common/text.h"
#include "translate/translate.h"

namespace {

std::chrono::steady_clock::time_point start_reading;

double elapsed_ms() {
  const auto ticks = std::chrono::steady_clock::now() - start_reading;
  return std::chrono::duration<double, std::milli>(ticks).count();
}

}  // namespace

void statistics_start() {
  start_reading = std::chrono::steady_clock::now();
}

// Rounds to the nearest whole percent by adding half the divisor first: 2 of 3 gives (200 + 1) / 3
// = 67, where plain division would give 66. A zero whole yields 0, so an empty program still gets
// a report.
int64_t percent_of(int64_t part, int64_t whole) {
  if (whole == 0) return 0;
  return (part * 100 + whole / 2) / whole;
}

// Each indented figure is a share of the line above it.
void statistics_print(OutputFile* out) {
  const RunCounters* c = run_counters();
  // Relies on variable_refs being counted within forward_refs: 10 forward and 4 variable leave 6,
  // printed as 40% and 60%.
  const int64_t other_forward = c->forward_refs - c->variable_refs;
  std::string text;
  append_format(&text, "\nElapsed time %.3f ms\n", elapsed_ms());
  append_format(&text, "%" PRId64 " lines processed\n", c->lines);
  append_format(&text, "%" PRId64 " symbols (%" PRId64 "%%)\n", c->symbols,
                percent_of(c->symbols, c->lines));
  append_format(&text, "  %" PRId64 " variables (%" PRId64 "%%)\n",
                c->variables, percent_of(c->variables, c->symbols));
  append_format(&text, "  %" PRId64 " labels (%" PRId64 "%%)\n", c->labels,
                percent_of(c->labels, c->symbols));
  append_format(&text, "%" PRId64 " references (%" PRId64 "%%)\n",
                c->references, percent_of(c->references, c->lines));
  append_format(&text, "  %" PRId64 " forward refs (%" PRId64 "%%)\n",
                c->forward_refs, percent_of(c->forward_refs, c->references));
  append_format(&text, "    %" PRId64 " variables (%" PRId64 "%%)\n",
                c->variable_refs,
                percent_of(c->variable_refs, c->forward_refs));
  append_format(&text,
                "    %" PRId64 " labels and predefineds (%" PRId64 "%%)\n\n",
                other_forward, percent_of(other_forward, c->forward_refs));
  output_put(out, text);
}

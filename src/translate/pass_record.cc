/*
 * Keeps what the pass notes beside code and symbols in one shared record, which readers get by
 * const reference. Source lines are stored as sparse offset steps, and a lookup adds the covering
 * step's offset to the address. record_begin must run before record_gap, which reads the last
 * step.
 */
#include "translate/translate.h"

#include <algorithm>

#include "translate/translate_internal.h"

namespace {

PassRecord record;
bool last_was_address = false;

}  // namespace

const PassRecord& pass_record() {
  return record;
}

// A few steps are walked; a longer way forward is searched.
int64_t word_lines_at(WordLines* cursor, size_t address) {
  const std::vector<LineStep>& steps = record.line_steps;
  if (steps.empty() || address >= code_size()) return 0;
  constexpr size_t WALKED = 4;
  for (size_t walked = 0; walked < WALKED; ++walked) {
    if (cursor->step + 1 >= steps.size() ||
        static_cast<size_t>(steps[cursor->step + 1].address) > address)
      return static_cast<int64_t>(address) + steps[cursor->step].offset;
    cursor->step += 1;
  }
  // The cursor's step is already at or below address, so the step before the one found exists and
  // covers it.
  const auto after = std::upper_bound(
      steps.begin() + cursor->step, steps.end(), address,
      [](size_t a, const LineStep& step) { return a < size_t(step.address); });
  cursor->step = static_cast<size_t>(after - steps.begin()) - 1;
  return static_cast<int64_t>(address) + steps[cursor->step].offset;
}

int64_t word_line(size_t address) {
  const std::vector<LineStep>& steps = record.line_steps;
  if (address >= code_size() || steps.empty()) return 0;
  const auto after = std::upper_bound(
      steps.begin(), steps.end(), address,
      [](size_t a, const LineStep& step) { return a < size_t(step.address); });
  return static_cast<int64_t>(address) + (after - 1)->offset;
}

// Only lines without an instruction cost anything: each word's line is its
// address plus the offset of the last step at or before it, and such a
// line moves the offset for the words after it. record_begin made the
// first step.
void record_gap(int64_t line, int next_address) {
  const int64_t offset = line + 1 - next_address;
  std::vector<LineStep>& steps = record.line_steps;
  // Several such lines in a row share one next address, so the last offset replaces the others and
  // no address gets two steps.
  if (steps.back().address == next_address)
    steps.back().offset = offset;
  else
    steps.push_back({next_address, offset});
}

void record_begin() {
  record.line_steps.push_back({0, 1});
}

void record_address_word() {
  last_was_address = true;
}

void record_compute_word(bool jumps, int address) {
  // Only a compute word clears the flag, so a label line between the two changes nothing; the @
  // word sits one address back.
  if (last_was_address && jumps) record.jump_targets.push_back(address - 1);
  last_was_address = false;
}

void record_label_line(const Parser* parser) {
  const LabelShape shape = parser_label_shape(parser);
  if (shape != LABEL_CLOSED)
    record.unclosed_or_trailed_labels.push_back(
        {parser_line_number(parser), shape});
}

void record_known_use(int address, const Symbol* symbol) {
  record.high_uses.push_back({address, symbol});
}

void record_use_place(const Symbol* symbol, int address,
                      const SourcePlace& place) {
  record.uses.push_back({symbol, address, place});
}

void record_trace(TraceKind kind, int address, int64_t line,
                  const Symbol* symbol) {
  record.trace.push_back({kind, address, line, symbol});
}

void record_trace_sort_from(size_t first) {
  // Events before first keep their places, and events of the same line keep the order they were
  // recorded in.
  std::stable_sort(
      record.trace.begin() + first, record.trace.end(),
      [](const TraceEvent& a, const TraceEvent& b) { return a.line < b.line; });
}

void pass_record_reset() {
  record = PassRecord{};
  last_was_address = false;
}

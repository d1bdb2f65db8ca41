#include "translate/translate.h"

#include <algorithm>

#include "symtab/symtab.h"
#include "translate/translate_internal.h"

namespace {

bool recording = false;
bool every_use = false;
PassRecord record;

}  // namespace

// The first line is line 1, the first word's address 0.
void translate_record(bool on, bool uses) {
  recording = on;
  every_use = on && uses;
  if (on && record.line_steps.empty()) record.line_steps.push_back({0, 1});
}

bool translate_recording() {
  return recording;
}

bool translate_recording_every_use() {
  return every_use;
}

const PassRecord& pass_record() {
  return record;
}

int64_t word_line(size_t address) {
  const std::vector<LineStep>& steps = record.line_steps;
  if (address >= code_size() || steps.empty()) return 0;
  const auto after = std::upper_bound(
      steps.begin(), steps.end(), address,
      [](size_t a, const LineStep& step) { return a < size_t(step.address); });
  return static_cast<int64_t>(address) + (after - 1)->offset;
}

// Only lines without an instruction cost anything: each words's line is
// its address plus the offset of the last step at or before it, and such a
// line moves the offset for the words after it.
void record_gap(const Parser* parser, int next_address) {
  const int64_t offset = parser_line_number(parser) + 1 - next_address;
  std::vector<LineStep>& steps = record.line_steps;
  if (!steps.empty() && steps.back().address == next_address)
    steps.back().offset = offset;
  else
    steps.push_back({next_address, offset});
}

void record_address_word() {
  record.last_was_address = true;
}

void record_compute_word(const Parser* parser, int address) {
  if (record.last_was_address && !parser_jump(parser).empty())
    record.jump_targets.push_back(address - 1);
  record.last_was_address = false;
}

void record_label(const Parser* parser, Symbol* symbol) {
  symbol->defined_line = parser_line_number(parser);
  if (symbol->line == 0) symbol->line = symbol->defined_line;
  const LabelShape shape = parser_label_shape(parser);
  if (shape != LABEL_CLOSED)
    record.odd_labels.push_back({parser_line_number(parser), shape});
}

void record_known_use(int address, const Symbol* symbol) {
  record.high_uses.push_back({address, symbol});
}

void pass_record_reset() {
  recording = false;
  every_use = false;
  record = PassRecord{};
}

/*
 * Collects a reference of 16-digit binary lines as words and checks the assembled code words
 * against them, address by address. The text may arrive in pieces of any size: compare_begin
 * empties the state, compare_take is called for each piece, compare_end parses a last line without
 * a line feed, and compare_report then writes the result. These steps share the variables at the
 * top of the unnamed namespace, so only one comparison can be under way at a time.
 */
#include "compare/compare.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"
#include "machine/machine.h"
#include "translate/translate.h"

namespace {

// The first differences are explained; the rest are counted.
constexpr size_t SHOWN_DIFFERENCES = 20;

// Sixteen digits and a CR at most.
constexpr size_t LONGEST_LINE = 17;

std::vector<uint16_t> reference;
std::string pending;  // the unfinished line
// The line to be parsed next. parse_line advances it only on success, so after a failure it still
// names the refused line.
int64_t line_number = 1;
std::vector<CompareDifference> explained;  // by the last report

// One line of the reference, without its line end; false when it is not
// 16 binary digits.
bool parse_line(std::string_view text) {
  // One CR at most is dropped, so an empty line, or one of a CR alone, is refused by the length
  // check.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.size() != 16) return false;
  int word = 0;
  for (char c : text) {
    if (c != '0' && c != '1') return false;
    // The first digit ends up as the highest bit: 0000000000000101 gives 5.
    word = word << 1 | (c - '0');
  }
  reference.push_back(static_cast<uint16_t>(word));
  line_number += 1;
  return true;
}

// Tells a null mnemonic, for bits that have none and are shown as digits, from an empty one, shown
// as "none".
std::string field_text(FieldKind kind, int bits) {
  const char* name = field_mnemonic(kind, bits);
  if (name == nullptr) return "bits " + word_bits(bits).substr(9);
  return *name == '\0' ? "none" : name;
}

// Adds nothing for equal fields, so why lists just the differing ones, joined by "; ".
void explain_field(std::string* why, const char* what, FieldKind kind,
                   int expected, int actual) {
  if (expected == actual) return;
  if (!why->empty()) *why += "; ";
  *why += std::string("the ") + what + ": " + field_text(kind, actual) +
          " where " + field_text(kind, expected) + " was expected";
}

// What differs between the two words. symbol is the @ line's symbol in
// the source, empty for a constant or another kind of line.
std::string what_differs(int expected, int actual, std::string_view symbol) {
  const bool expected_a = word_is_address(expected);
  const bool actual_a = word_is_address(actual);
  if (expected_a && actual_a) {
    std::string why = "the @ value: " + std::to_string(actual);
    if (!symbol.empty())
      why += ", the value of \"" + std::string(symbol) + "\",";
    return why + " where " + std::to_string(expected) + " was expected";
  }
  if (expected_a != actual_a)
    return expected_a ? "a compute word where an @ instruction was expected"
                      : "an @ instruction where a compute word was expected";
  // Neither word is an address here. The fields are compared only when both are compute words,
  // since other bits have no comp, dest or jump to name.
  if (!word_is_compute(expected) || !word_is_compute(actual))
    return "the bits differ, and one of the words is no instruction";
  std::string why;
  explain_field(&why, "a-bit and comp", FIELD_COMP, word_comp(expected),
                word_comp(actual));
  explain_field(&why, "dest", FIELD_DEST, word_dest(expected),
                word_dest(actual));
  explain_field(&why, "jump", FIELD_JUMP, word_jump(expected),
                word_jump(actual));
  return why;
}

// d.address must lie below both lengths, as compare_report ensures. When at_line is false the
// parser is not asked for anything, and the entry goes without source text and symbol.
void append_difference(std::string* text, const CompareDifference& d,
                       const Parser* parser, bool at_line) {
  const int expected = reference[d.address];
  const int actual = code_words()[d.address] & WORD_MASK;
  append_format(text, "address %zu, line %lld:", d.address,
                static_cast<long long>(d.line));
  std::string_view symbol;
  if (at_line) {
    const std::string_view line = parser_line_text(parser);
    append_format(text, " %.*s", static_cast<int>(line.size()), line.data());
    const std::string_view argument = parser_symbol(parser);
    if (parser_line_kind(parser) == LINE_A && !argument.empty() &&
        !is_number_argument(argument))
      symbol = argument;
  }
  append_format(text, "\n  expected %s  %s\n", word_bits(expected).c_str(),
                word_text(expected).c_str());
  append_format(text, "  actual   %s  %s\n", word_bits(actual).c_str(),
                word_text(actual).c_str());
  append_format(text, "  %s\n", what_differs(expected, actual, symbol).c_str());
}

// The source lines of the shown differences, read in one forward pass.
void append_differences(std::string* text, SourceText source,
                        const std::vector<CompareDifference>& shown) {
  // compare_report collects shown by rising address, and the single parser moves through the
  // source in that order.
  Parser parser;
  parser_open(&parser, source);
  for (const CompareDifference& d : shown)
    append_difference(text, d, &parser, parser_read_to(&parser, d.line));
}

const char* words(size_t count) {
  return count == 1 ? "word" : "words";
}

// Equal lengths add nothing. With 10 words assembled and 12 expected, 2 are missing from address
// 10.
void append_length_difference(std::string* text, size_t assembled) {
  const size_t expected = reference.size();
  if (assembled < expected)
    append_format(text, "%zu %s missing at the end, from address %zu\n",
                  expected - assembled, words(expected - assembled), assembled);
  if (assembled > expected)
    append_format(text, "%zu extra %s at the end, from address %zu\n",
                  assembled - expected, words(assembled - expected), expected);
}

// With differing 0 the lengths must be unequal, because compare_report has already returned for a
// full match.
void append_headline(std::string* text, const char* object_name,
                     const char* reference_name, size_t differing,
                     size_t common, size_t assembled) {
  if (differing > 0) {
    append_format(text, "%s differs from %s: %zu of %zu words differ\n",
                  object_name, reference_name, differing, common);
    return;
  }
  append_format(text, "%s differs from %s in length: %zu %s where %zu %s\n",
                object_name, reference_name, assembled, words(assembled),
                reference.size(),
                reference.size() == 1 ? "was expected" : "were expected");
}

}  // namespace

void compare_begin() {
  reference.clear();
  explained.clear();
  pending.clear();
  line_number = 1;
}

bool compare_take(const char* bytes, size_t size, int64_t* bad_line) {
  pending.append(bytes, size);
  size_t start = 0;
  // The lines are views into pending, so the parsed part is erased once, after the loop. A piece
  // "0000000000000101\n00" stores 5 and leaves "00" for the next call.
  for (size_t end; (end = pending.find('\n', start)) != std::string::npos;
       start = end + 1) {
    if (!parse_line(std::string_view(pending).substr(start, end - start))) {
      *bad_line = line_number;
      // pending still holds the lines already parsed, so reading can't go on from here without
      // compare_begin.
      return false;
    }
  }
  pending.erase(0, start);
  *bad_line = line_number;
  // Sixteen digits and a CR may still be waiting for their line feed; an eighteenth byte rules the
  // line out. This also keeps what is carried between calls short.
  return pending.size() <= LONGEST_LINE;
}

bool compare_end(int64_t* bad_line) {
  *bad_line = line_number;
  // Nothing is pending when the reference was empty or ended in a line feed.
  const bool ok = pending.empty() || parse_line(pending);
  pending.clear();
  return ok;
}

bool compare_report(OutputFile* out, SourceText source, const char* object_name,
                    const char* reference_name, bool quiet) {
  const size_t assembled = code_size();
  const size_t common = std::min(assembled, reference.size());
  // An alias, so that compare_shown can return these records after the report; a match leaves them
  // empty.
  std::vector<CompareDifference>& shown = explained;
  shown.clear();
  size_t differing = 0;
  WordLines lines;
  for (size_t a = 0; a < common; ++a) {
    // Reference words have 16 bits by construction, so only the code word is masked.
    if ((code_words()[a] & WORD_MASK) == reference[a]) continue;
    differing += 1;
    if (shown.size() < SHOWN_DIFFERENCES)
      shown.push_back({a, word_lines_at(&lines, a)});
  }
  std::string text;
  // The loop covers just the common length, so missing or extra words show up only in this size
  // check.
  if (differing == 0 && assembled == reference.size()) {
    if (!quiet)
      append_format(&text, "%s matches %s (%zu instructions)\n", object_name,
                    reference_name, assembled);
    output_put(out, text);
    return true;
  }
  append_headline(&text, object_name, reference_name, differing, common,
                  assembled);
  append_differences(&text, source, shown);
  // With 25 differing words, 20 are explained and this adds "... and 5 more".
  if (differing > shown.size())
    append_format(&text, "... and %zu more\n", differing - shown.size());
  append_length_difference(&text, assembled);
  output_put(out, text);
  return false;
}

// The next compare_begin or compare_report changes the vector behind this reference.
const std::vector<CompareDifference>& compare_shown() {
  return explained;
}

// A last line without a line feed is counted only after compare_end.
size_t compare_reference_size() {
  return reference.size();
}

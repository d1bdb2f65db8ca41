#include "compare/compare.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "translate/translate.h"

namespace {

// The first differences are explained; the rest are counted.
constexpr size_t SHOWN_DIFFERENCES = 20;

constexpr int BIT_15 = 0x8000;
constexpr int COMPUTE_PREFIX = 0xE000;  // bits 15 to 13 of a compute word

std::string reference_name;
std::vector<uint16_t> reference;

// Open while the reference is read; a line that ends the run closes it,
// for a run that goes on (the fuzzing build) as much as for tidiness.
FILE* reference_file = nullptr;

void close_reference() {
  if (reference_file != nullptr) std::fclose(reference_file);
  reference_file = nullptr;
}

[[noreturn]] void reject_line(long long line) {
  close_reference();
  fatal(
      "Could not read reference file \"%s\": line %lld is not 16 binary "
      "digits\n",
      reference_name.c_str(), line);
}

// One line of the reference, without its line end; a line too long to be
// one is refused before it is scanned.
uint16_t parse_line(std::string_view text, long long line) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.size() != 16) reject_line(line);
  int word = 0;
  for (char c : text) {
    if (c != '0' && c != '1') reject_line(line);
    word = word << 1 | (c - '0');
  }
  return static_cast<uint16_t>(word);
}

std::string bits_of(int word) {
  std::string bits(16, '0');
  for (int i = 0; i < 16; ++i)
    if (word & (1 << (15 - i))) bits[i] = '1';
  return bits;
}

bool is_compute(int word) {
  return (word & COMPUTE_PREFIX) == COMPUTE_PREFIX;
}

// The fields of a compute word: the a bit with c1 to c6, the dest, the
// jump.
int comp_of(int word) {
  return (word >> 6) & 0x7F;
}
int dest_of(int word) {
  return (word >> 3) & 0x7;
}
int jump_of(int word) {
  return word & 0x7;
}

// Hack assembly for the word; its bits when no instruction encodes it.
std::string decoded(int word) {
  if ((word & BIT_15) == 0) return "@" + std::to_string(word);
  const char* comp = field_mnemonic(FIELD_COMP, comp_of(word));
  if (!is_compute(word) || comp == nullptr) return bits_of(word);
  std::string text = field_mnemonic(FIELD_DEST, dest_of(word));
  if (!text.empty()) text += '=';
  text += comp;
  const std::string jump = field_mnemonic(FIELD_JUMP, jump_of(word));
  if (!jump.empty()) text += ";" + jump;
  return text;
}

std::string field_text(FieldKind kind, int bits) {
  const char* name = field_mnemonic(kind, bits);
  if (name == nullptr) return "bits " + bits_of(bits).substr(9);
  return *name == '\0' ? "none" : name;
}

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
  const bool expected_a = (expected & BIT_15) == 0;
  const bool actual_a = (actual & BIT_15) == 0;
  if (expected_a && actual_a) {
    std::string why = "the @ value: " + std::to_string(actual);
    if (!symbol.empty())
      why += ", the value of \"" + std::string(symbol) + "\",";
    return why + " where " + std::to_string(expected) + " was expected";
  }
  if (expected_a != actual_a)
    return expected_a ? "a compute word where an @ instruction was expected"
                      : "an @ instruction where a compute word was expected";
  if (!is_compute(expected) || !is_compute(actual))
    return "the bits differ, and one of the words is no instruction";
  std::string why;
  explain_field(&why, "a-bit and comp", FIELD_COMP, comp_of(expected),
                comp_of(actual));
  explain_field(&why, "dest", FIELD_DEST, dest_of(expected), dest_of(actual));
  explain_field(&why, "jump", FIELD_JUMP, jump_of(expected), jump_of(actual));
  return why;
}

struct Difference {
  size_t address;
  int64_t line;
};

// The source lines of the shown differences, read again in one pass; a
// line that cannot be read is left out.
void print_differences(const Source& source,
                       const std::vector<Difference>& shown) {
  Parser parser;
  const bool readable = parser_open_quiet(&parser, source);
  for (const Difference& d : shown) {
    const bool at_line = readable && parser_read_to(&parser, d.line);
    const int expected = reference[d.address];
    const int actual = code_words()[d.address] & 0xFFFF;
    std::printf("address %zu, line %lld:", d.address,
                static_cast<long long>(d.line));
    std::string_view symbol;
    if (at_line) {
      const std::string_view text = parser_line_text(&parser);
      std::printf(" %.*s", static_cast<int>(text.size()), text.data());
      const std::string_view argument = parser_symbol(&parser);
      if (parser_line_kind(&parser) == LINE_A && !argument.empty() &&
          !is_number_argument(argument))
        symbol = argument;
    }
    std::printf("\n  expected %s  %s\n", bits_of(expected).c_str(),
                decoded(expected).c_str());
    std::printf("  actual   %s  %s\n", bits_of(actual).c_str(),
                decoded(actual).c_str());
    std::printf("  %s\n", what_differs(expected, actual, symbol).c_str());
  }
}

void print_length_difference(size_t assembled) {
  const size_t expected = reference.size();
  if (assembled < expected)
    std::printf("%zu %s missing at the end, from address %zu\n",
                expected - assembled,
                expected - assembled == 1 ? "word" : "words", assembled);
  if (assembled > expected)
    std::printf("%zu extra %s at the end, from address %zu\n",
                assembled - expected,
                assembled - expected == 1 ? "word" : "words", expected);
}

}  // namespace

// Read in chunks and taken a line at a time, so that only the words are
// kept: a reference holds two bytes a word, not its seventeen.
void compare_load(const char* path) {
  reference_name = path;
  reference.clear();
  close_reference();
  reference_file = std::fopen(path, "rb");
  if (reference_file == nullptr)
    fatal_system("Could not open reference file \"%s\": ", path);
  std::string pending;
  long long line = 1;
  char chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, reference_file)) > 0) {
    pending.append(chunk, got);
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos;
         start = end + 1)
      reference.push_back(parse_line(
          std::string_view(pending).substr(start, end - start), line++));
    pending.erase(0, start);
    // Sixteen digits and a CR at most: a longer line is refused at once,
    // however long it goes on.
    if (pending.size() > 17) reject_line(line);
  }
  const bool failed = std::ferror(reference_file) != 0;
  close_reference();
  if (failed) fatal_system("Could not read reference file \"%s\": ", path);
  if (!pending.empty()) reference.push_back(parse_line(pending, line));
}

bool compare_report(const Source& source, const char* object_name, bool quiet) {
  const size_t assembled = code_size();
  const size_t common = std::min(assembled, reference.size());
  std::vector<Difference> shown;
  size_t differing = 0;
  for (size_t a = 0; a < common; ++a) {
    if ((code_words()[a] & 0xFFFF) == reference[a]) continue;
    differing += 1;
    if (shown.size() < SHOWN_DIFFERENCES) shown.push_back({a, word_line(a)});
  }
  if (differing == 0 && assembled == reference.size()) {
    if (!quiet)
      std::printf("%s matches %s (%zu instructions)\n", object_name,
                  reference_name.c_str(), assembled);
    return true;
  }
  std::printf("%s differs from %s: %zu of %zu words differ\n", object_name,
              reference_name.c_str(), differing, common);
  print_differences(source, shown);
  if (differing > shown.size())
    std::printf("... and %zu more\n", differing - shown.size());
  print_length_difference(assembled);
  return false;
}

/*
 * Builds the text an editor shows when the cursor rests on a piece of Hack assembly. The cursor's
 * place is first resolved to a target, then hover_text picks one of three descriptions: a compute
 * instruction taken apart into its fields, a symbol with its address, or a constant in three
 * bases. Nothing here runs the analysis: the symbol and its recorded uses are read from shared
 * state that must already belong to this document. An empty text means there is nothing to say.
 */
#include "lsp/server.h"

#include <cstring>
#include <iterator>

#include "common/text.h"
#include "machine/machine.h"
#include "translate/translate.h"

namespace {

// What each predefined symbol is for, as the course describes it.
struct Meaning {
  const char* name;
  const char* text;
};

constexpr Meaning MEANINGS[] = {
    {"SP", "the stack pointer"},
    {"LCL", "the base of the current function's local segment"},
    {"ARG", "the base of the current function's argument segment"},
    {"THIS", "the base of the this segment"},
    {"THAT", "the base of the that segment"},
    {"SCREEN", "the screen's memory map, 16384 to 24575"},
    {"KBD",
     "the keyboard's memory map: the code of the key held down, 0 for "
     "none"},
};

// Indexed by the jump field, whose bits 4, 2 and 1 select out < 0, out = 0 and out > 0. Field 3 is
// 2 + 1, so it jumps if out >= 0.
constexpr const char* JUMP_TESTS[] = {
    "never jumps",       "jumps if out > 0", "jumps if out = 0",
    "jumps if out >= 0", "jumps if out < 0", "jumps if out != 0",
    "jumps if out <= 0", "always jumps",
};
static_assert(std::size(JUMP_TESTS) == JUMP_FIELD + 1, "every jump");

std::string meaning_of(std::string_view name) {
  for (const Meaning& m : MEANINGS)
    if (name == m.name) return m.text;
  // The numbered registers follow a pattern and need no rows in the table: "R13" gives "virtual
  // register R13, RAM 13". The length test keeps a bare "R" out.
  if (name.size() >= 2 && name[0] == 'R')
    return "virtual register " + std::string(name) + ", RAM " +
           std::string(name.substr(1));
  return {};
}

// A name or a word, as code: in backticks for markdown.
std::string code(std::string_view text, bool markdown) {
  return markdown ? "`" + std::string(text) + "`" : std::string(text);
}

std::string hex(int value, int digits) {
  std::string text;
  append_format(&text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string symbol_hover(const Symbol* s, bool markdown) {
  std::string text = code(s->name, markdown);
  switch (s->kind) {
  case SYMBOL_LABEL: {
    size_t uses = 0;
    // Uses are matched by the symbol's address, so s has to come from the same analysis as the
    // record.
    for (const SymbolUse& use : pass_record().uses)
      uses += use.symbol == s;
    append_format(&text, ": label at ROM address %d (%s), %zu %s", s->value,
                  hex(s->value, 4).c_str(), uses, uses == 1 ? "use" : "uses");
    return text;
  }
  case SYMBOL_VARIABLE:
    append_format(&text, ": variable at RAM address %d (%s)", s->value,
                  hex(s->value, 4).c_str());
    return text;
  case SYMBOL_PREDEFINED:
    append_format(&text, ": predefined, %d (%s): %s", s->value,
                  hex(s->value, 4).c_str(), meaning_of(s->name).c_str());
    return text;
  default:
    return {};
  }
}

// An @ constant in its three spellings; nothing for one that is no
// constant.
std::string number_hover(const std::string& digits, bool markdown) {
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return {};
    value = value * 10 + (c - '0');
    // Checked after every digit, so a long run of digits is given up before value can overflow.
    if (value > MAX_CONSTANT) return {};
  }
  // For @10 this reads 10 = 0x000A = 0000000000001010.
  return code(std::to_string(value), markdown) + " = " +
         code(hex(value, 4), markdown) + " = " +
         code(word_bits(value), markdown);
}

std::string field_bits(int bits, int width) {
  // Keeps the low bits of the sixteen: 2 at width 3 drops thirteen characters and leaves "010".
  return word_bits(bits).substr(16 - width);
}

// The word's sixteen bits, and each field with its bits and mnemonic.
std::string compute_hover(int word, bool markdown) {
  const int comp = word_comp(word);
  const int dest = word_dest(word);
  const int jump = word_jump(word);
  const char* dest_name = field_mnemonic(FIELD_DEST, dest);
  const char* jump_name = field_mnemonic(FIELD_JUMP, jump);
  // Markdown would join lines parted by a single line feed into one paragraph.
  const std::string separator = markdown ? "\n\n" : "\n";
  std::string text = code(word_text(word), markdown) + " = " +
                     code(word_bits(word), markdown) + separator;
  // comp holds seven bits with the a-bit on top: for D=M it is 1110000, shown as a-bit 1 and comp
  // 110000.
  text += "a-bit " + std::to_string(comp >> 6) + ", comp " +
          field_bits(comp & 0x3F, 6) + " (" + field_mnemonic(FIELD_COMP, comp) +
          "), dest " + field_bits(dest, 3) + " (" +
          (*dest_name != '\0' ? dest_name : "none") + "), jump " +
          field_bits(jump, 3) + " (" +
          (*jump_name != '\0' ? jump_name : "none") + ": " + JUMP_TESTS[jump] +
          ")";
  return text;
}

std::string hover_text(const Target& target, bool markdown) {
  // A negative word marks a line without an encoded instruction, which gets no hover.
  if (target.kind == LINE_C)
    return target.word >= 0 ? compute_hover(target.word, markdown) : "";
  if (target.symbol != nullptr) return symbol_hover(target.symbol, markdown);
  if (target.kind == LINE_A && is_number_argument(target.text))
    return number_hover(target.text, markdown);
  return {};
}

}  // namespace

HoverText server_hover(Server* server, DocumentPlace at) {
  const Target target = target_at(*at.document, at.offset);
  HoverText hover;
  hover.text = hover_text(target, server->client.markdown_hover);
  if (!hover.text.empty())
    hover.range = server_range(*server, *at.document, target.place);
  return hover;
}

#include "translate/translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "symtab/symtab.h"
#include "translate/translate_internal.h"

namespace {

class Translate : public testing::Test {
 protected:
  void SetUp() override {
    translate_reset();
    symtab_init();
  }
  void TearDown() override { symtab_reset(); }

  // The assemble pass and resolution over text, with no limit on errors.
  std::vector<int> assemble(std::string_view text, size_t max_errors = 0) {
    PassOptions options{};
    options.max_errors = max_errors;
    options.record = true;
    assemble_pass(source_text(text), options);
    resolve_symbols();
    return std::vector<int>(code_words(), code_words() + code_size());
  }
};

TEST(SymbolNames, AllowedCharacters) {
  const struct {
    const char* name;
    bool valid;
  } CASES[] = {
      {"LOOP", true}, {"a_b.c$d:e", true}, {"x9", true},
      {"_1", true},   {"a-b", false},      {"a+b", false},
      {"9x", false},  {"\x80x", false},    {"caf\xc3\xa9", false},
      {"a b", false},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_symbol_name(c.name), c.valid);
  }
}

TEST_F(Translate, AssemblesEveryKindOfLine) {
  const std::vector<int> words = assemble(
      "// comment\n"
      "@21\n"
      "@0123\n"
      "@000032767\n"
      "D=M\n"
      "AM=M-1\n"
      "0;JMP\n"
      "@R5\n"
      "(END)\n"
      "@END\n");
  EXPECT_EQ(words,
            (std::vector<int>{21, 123, 32767, 0xFC10, 0xFCA8, 0xEA87, 5, 7}));
  EXPECT_EQ(ram_next(), 16);
  EXPECT_TRUE(pass_errors().empty());
}

TEST_F(Translate, VariablesTakeRamInOrderOfFirstUse) {
  const std::vector<int> words =
      assemble("@sum\n@LOOP\n@i\n(LOOP)\n@i\n@sum\n@LOOP\n@LOOP\n");
  // LOOP is forward referenced, so it sits between sum and i in table order
  // but keeps its ROM address.
  EXPECT_EQ(words, (std::vector<int>{16, 3, 17, 17, 16, 3, 3}));
  EXPECT_EQ(ram_next(), 18);
  const RunCounters* c = run_counters();
  EXPECT_EQ(c->lines, 8);
  EXPECT_EQ(c->references, 7);
  // A variable has no value until resolution, so each of its uses is a
  // forward reference, as is the first use of LOOP.
  EXPECT_EQ(c->forward_refs, 5);
  EXPECT_EQ(c->labels, 1);
  EXPECT_EQ(c->symbols, 26);
  EXPECT_EQ(c->variables, 2);
  EXPECT_EQ(c->variable_refs, 4);
}

TEST_F(Translate, LabelReferencedBeforeDefinitionIsPatchedEverywhere) {
  const std::vector<int> words =
      assemble("@END\n@END\nD=A\n@END\n(END)\n0;JMP\n");
  EXPECT_EQ(words, (std::vector<int>{4, 4, 0xEC10, 4, 0xEA87}));
}

TEST_F(Translate, EmptySourceGivesNoCode) {
  EXPECT_TRUE(assemble("// only\n\n   \n").empty());
}

TEST_F(Translate, LabelsMayUseAnyText) {
  const std::vector<int> words = assemble("(3)\n@3\n(a-b)\n()\n@1\n");
  EXPECT_EQ(words, (std::vector<int>{3, 1}));
  EXPECT_EQ(symtab_find("a-b")->value, 1);
  EXPECT_EQ(symtab_find("")->value, 1);
}

TEST_F(Translate, VariablesRunPastTheScreen) {
  std::string source;
  for (int i = 0; i < 16369; ++i)
    source += "@v" + std::to_string(i) + "\n";
  const std::vector<int> words = assemble(source);
  EXPECT_EQ(words.back(), 16384);
  EXPECT_EQ(ram_next(), 16385);
}

// Each error is a record of its code and the range of the field it is
// about, in the line as read.
TEST_F(Translate, ErrorsPointAtTheirField) {
  const struct {
    const char* source;
    DiagnosticCode code;
    int64_t line, column, end_column;
  } CASES[] = {
      {"@\n", CODE_MISSING_ARGUMENT, 1, 2, 2},
      {"\n @-1\n", CODE_INVALID_NUMBER, 2, 3, 5},
      {"@12a\n", CODE_INVALID_NUMBER, 1, 2, 5},
      {"@32768\n", CODE_INVALID_NUMBER, 1, 2, 7},
      {"@99999999999999999999\n", CODE_INVALID_NUMBER, 1, 2, 22},
      {"@ a - b // c\n", CODE_INVALID_SYMBOL, 1, 3, 8},
      {"X=0\n", CODE_UNKNOWN_DEST, 1, 1, 2},
      {"D=\n", CODE_UNKNOWN_COMP, 1, 3, 3},
      {"D=m+1\n", CODE_UNKNOWN_COMP, 1, 3, 6},
      {"D=Q;JMPX\n", CODE_UNKNOWN_COMP, 1, 3, 4},
      {"0; JMP X\n", CODE_UNKNOWN_JUMP, 1, 4, 9},
      {"(L)\n@1\n( L )\n", CODE_DUPLICATE_LABEL, 3, 3, 4},
      {"(SCREEN)\n", CODE_DUPLICATE_LABEL, 1, 2, 8},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.source);
    SetUp();
    assemble(c.source);
    ASSERT_EQ(pass_errors().size(), 1u);
    const Diagnostic& d = pass_errors()[0];
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.line, c.line);
    EXPECT_EQ(d.column, c.column);
    EXPECT_EQ(d.column + d.length, c.end_column);
  }
}

// After an error the pass goes on as the author meant the program: the
// erroneous lines keep their addresses, a label defined twice keeps its
// first value, and each line gives one error.
TEST_F(Translate, GoesOnAfterAnError) {
  const std::vector<int> words =
      assemble("(A)\n@a-b\nD=X;JMPX\n(A)\n@A\n@B\n(B)\n");
  EXPECT_EQ(words.size(), 4u);
  EXPECT_EQ(words[2], 0);  // A
  EXPECT_EQ(words[3], 4);  // B, after the two erroneous words
  ASSERT_EQ(pass_errors().size(), 3u);
  EXPECT_EQ(pass_errors()[0].code, CODE_INVALID_SYMBOL);
  EXPECT_EQ(pass_errors()[1].code, CODE_UNKNOWN_COMP);
  EXPECT_EQ(pass_errors()[2].code, CODE_DUPLICATE_LABEL);
  EXPECT_EQ(pass_errors()[2].line, 4);
}

// Past the limit errors are counted, and one more is kept to tell that
// there were more.
TEST_F(Translate, KeepsOneErrorPastTheLimit) {
  assemble("@\n@\n@\n@\n", 2);
  EXPECT_EQ(pass_errors().size(), 3u);
  EXPECT_EQ(pass_error_count(), 4u);
}

// The symbols as a run leaves them: name, kind, value and references.
std::vector<std::string> symbol_texts() {
  std::vector<std::string> texts;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    std::string text = std::string(s->name) + " " + std::to_string(s->kind) +
                       " " + std::to_string(s->value);
    for (const int* r = symbol_first_reference(s); r != nullptr;
         r = symbol_next_reference(s, r))
      text += " " + std::to_string(*r);
    texts.push_back(text);
  }
  return texts;
}

std::string trace_text(const TraceEvent& e) {
  static constexpr const char* KINDS[] = {"label", "forward", "variable",
                                          "patch"};
  std::string text = std::string(KINDS[e.kind]) + " " +
                     std::string(e.symbol->name) + " " +
                     std::to_string(e.address);
  if (e.line != 0) text += " line " + std::to_string(e.line);
  return text;
}

// The traced run is the plain run, observed: its steps are those the pass
// and resolution took, and its code, symbols and counters are the plain
// run's. A listing's run keeps every use; its pass leaves the same words
// waiting, and resolution writes each use.
TEST_F(Translate, TraceShowsEachStepOfTheRun) {
  const struct {
    const char* source;
    size_t errors;
    std::vector<std::string> trace;
  } CASES[] = {
      {"@END\n0;JMP\n(END)\n@END\n",
       0,
       {"forward END 0 line 1", "label END 2 line 3", "patch END 0 line 1"}},
      {"(LOOP)\n@LOOP\n0;JMP\n", 0, {"label LOOP 0 line 1"}},
      {"@i\nM=1\n@i\nD=M\n",
       0,
       {"forward i 0 line 1", "forward i 2 line 3", "variable i 16",
        "patch i 0 line 1", "patch i 2 line 3"}},
      // A label defined twice is an error, and one step: the first.
      {"(A)\n@A\n(A)\n", 1, {"label A 0 line 1"}},
      {"@SCREEN\n@R3\nD=A\n", 0, {}},
      {"@x\n(L)\n@L\n\n@y\n@M2\n(M2)\n@x\n",
       0,
       {"forward x 0 line 1", "label L 1 line 2", "forward y 2 line 5",
        "forward M2 3 line 6", "label M2 4 line 7", "forward x 4 line 8",
        "variable x 16", "patch x 0 line 1", "patch x 4 line 8",
        "variable y 17", "patch y 2 line 5", "patch M2 3 line 6"}},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.source);
    for (const bool every_use : {false, true}) {
      PassOptions options{};
      options.record = true;
      options.every_use = every_use;
      SetUp();
      assemble_pass(source_text(c.source), options);
      resolve_symbols();
      const std::vector<int> words(code_words(), code_words() + code_size());
      const std::vector<std::string> symbols = symbol_texts();
      const RunCounters counters = *run_counters();
      const size_t errors = pass_errors().size();
      SetUp();
      assemble_pass(source_text(c.source), options);
      resolve_symbols_traced();
      EXPECT_EQ(std::vector<int>(code_words(), code_words() + code_size()),
                words);
      EXPECT_EQ(symbol_texts(), symbols);
      EXPECT_EQ(std::memcmp(run_counters(), &counters, sizeof counters), 0);
      EXPECT_EQ(pass_errors().size(), errors);
      EXPECT_EQ(errors, c.errors);
      std::vector<std::string> trace;
      for (const TraceEvent& e : pass_record().trace)
        if (!every_use || e.kind != TRACE_PATCH) trace.push_back(trace_text(e));
      std::vector<std::string> expected;
      for (const std::string& step : c.trace)
        if (!every_use || step.rfind("patch", 0) != 0) expected.push_back(step);
      EXPECT_EQ(trace, expected) << (every_use ? "every use" : "");
      if (!every_use) continue;
      // Every use of a name is written, each once, in address order.
      size_t patches = 0;
      for (const TraceEvent& e : pass_record().trace)
        patches += e.kind == TRACE_PATCH && words[e.address] == e.symbol->value;
      EXPECT_EQ(patches, static_cast<size_t>(counters.references));
    }
  }
}

// The cache of compute words by their text must give what the encoder
// gives for every spelling, on a first and a repeated lookup, and again
// when the whole table is walked a second time.
TEST_F(Translate, ComputeCacheHoldsToTheEncoder) {
  size_t dests, comps, jumps;
  const FieldRow* dest = field_rows(FIELD_DEST, &dests);
  const FieldRow* comp = field_rows(FIELD_COMP, &comps);
  const FieldRow* jump = field_rows(FIELD_JUMP, &jumps);
  for (int round = 0; round < 2; ++round) {
    for (size_t d = 0; d < dests; ++d)
      for (size_t c = 0; c < comps; ++c)
        for (size_t j = 0; j < jumps; ++j) {
          std::string text = dest[d].mnemonic;
          if (!text.empty()) text += '=';
          text += comp[c].mnemonic;
          if (*jump[j].mnemonic != '\0')
            text += std::string(";") + jump[j].mnemonic;
          const int expected = compute_word(dest[d].bits << DEST_SHIFT,
                                            comp[c].bits << COMP_SHIFT,
                                            jump[j].bits << JUMP_SHIFT);
          const std::string line = text + "\n";
          for (int again = 0; again < 2; ++again) {
            Parser parser;
            parser_open(&parser, source_text(line));
            ASSERT_TRUE(parser_advance(&parser));
            ASSERT_EQ(compute_line_word(&parser), expected) << text;
          }
        }
  }
  Parser parser;
  const std::string unknown = "AMD=M+2;JMP\n";
  parser_open(&parser, source_text(unknown));
  ASSERT_TRUE(parser_advance(&parser));
  EXPECT_EQ(compute_line_word(&parser), -1);
}

// What a pass leaves, to tell one way of reading from another.
struct PassResult {
  std::vector<int> words;
  std::vector<std::string> errors;
  std::vector<std::string> symbols;
  std::vector<std::string> records;  // line steps, jumps, label lines
};

PassResult run_pass(std::string_view text, bool parser_only) {
  translate_reset();
  symtab_init();
  PassOptions options{};
  options.record = true;
  options.every_use = true;
  // A run that wants each use's place reads every line with the parser.
  options.use_places = parser_only;
  assemble_pass(source_text(text), options);
  resolve_symbols();
  PassResult result;
  result.words.assign(code_words(), code_words() + code_size());
  for (const Diagnostic& e : pass_errors())
    result.errors.push_back(
        std::to_string(e.line) + ":" + std::to_string(e.column) + "+" +
        std::to_string(e.length) + " " + diagnostic_code_name(e.code));
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    std::string uses;
    for (const int* r = symbol_first_reference(s); r != nullptr;
         r = symbol_next_reference(s, r))
      uses += " " + std::to_string(*r);
    result.symbols.push_back(
        std::string(s->name) + "=" + std::to_string(s->value) + " kind " +
        std::to_string(s->kind) + " first " + std::to_string(s->first_line) +
        " at " + std::to_string(s->definition.line) + ":" +
        std::to_string(s->definition.column) + "-" +
        std::to_string(s->definition.end_column) + " uses" + uses);
  }
  const PassRecord& record = pass_record();
  for (const LineStep& step : record.line_steps)
    result.records.push_back("step " + std::to_string(step.address) + "+" +
                             std::to_string(step.offset));
  for (int target : record.jump_targets)
    result.records.push_back("jump " + std::to_string(target));
  for (const LabelLine& label : record.unclosed_or_trailed_labels)
    result.records.push_back("label line " + std::to_string(label.line) +
                             " shape " + std::to_string(label.shape));
  return result;
}

// The lines the scanner reads must give what the parser's reading gives:
// the words, the errors at their places, every symbol with its value, its
// first line, its definition and its uses, and the pass's records. Every
// shape of line twice, so that the caches are filled and then read; each
// line before a next line of one shape, then of another, so that a line
// read past its end meets something else than the parser sees; a plain
// program after them but for the end of the source, for the scanner to
// read whole words.
TEST(ScannedPass, GivesWhatTheParserGives) {
  using namespace std::literals;
  const std::string lines =
      "@SP\n    @R13\r\n\t@LOOP // back\nD=M\n  AM=M-1;JMP   \n"
      "0;JMP//glued\n@SP//x\n(X//y)\n(LOOP)\n  (Main.f0$loop.0)  // label\n"
      "(a b)\n(LOOP2\n(LOOP3)x\n(FOO \n(L4) /x\n\n   \r\n// only a comment\n"
      "/ not one\n@a.very.long.name.of.more.than.sixteen.bytes\n"
      "@sixteen.bytes.xx\n@seventeen.bytes.x\n@\nD = M\n@1\r@2\nD=M\x80\n"
      "@32767\n@32768\n@0012\n@12x\n@-1\nD=Q\nMD=M+1;JJJ\nD=M / 2\n"
      "@Main.f0$loop.0\n@a-b\n(a-b)\n@a-b\n(LOOP)\n@later\n(later)\n@x\0y\n"
      "@x /y\n@LOOP2\n@X\n"s;
  std::string program;
  for (int i = 0; i < 20; ++i)
    program += "@1\nD=A\n";
  for (const std::string_view next : {"\n"sv, "// c\n"sv, "@1\n"sv, ""sv}) {
    SCOPED_TRACE(std::string(next));
    std::string source;
    for (int round = 0; round < 2; ++round) {
      for (size_t at = 0, end; at < lines.size(); at = end + 1) {
        end = lines.find('\n', at);
        source.append(lines, at, end + 1 - at).append(next);
      }
    }
    if (!next.empty()) source += program;
    const PassResult scanned = run_pass(source, false);
    const PassResult parsed = run_pass(source, true);
    EXPECT_EQ(scanned.words, parsed.words);
    EXPECT_EQ(scanned.errors, parsed.errors);
    EXPECT_EQ(scanned.symbols, parsed.symbols);
    EXPECT_EQ(scanned.records, parsed.records);
    EXPECT_FALSE(parsed.errors.empty());
  }
  symtab_reset();
}

// The cache of names in front of the symbol table holds only names that
// are valid, each with the table's own record.
TEST_F(Translate, NameCacheHoldsToTheTable) {
  std::string source;
  for (int round = 0; round < 2; ++round)
    source +=
        "@SP\n@KBD\n@i\n@sixteen.bytes.xx\n@seventeen.bytes.x\n(END)\n@END\n"
        "(a-b)\n@a-b\n@x\n(x)\n@x\n" +
        std::string(150, ' ') + "\n";
  assemble(source);
  size_t held = 0;
  for (Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s)) {
    const std::string_view name = s->name;
    if (name.empty() || name.size() > NAME_CACHE_BYTES) continue;
    const size_t low = std::min<size_t>(name.size(), 8);
    const uint64_t packed[2] = {
        pack_bytes(name.data(), low),
        pack_bytes(name.data() + low, name.size() - low)};
    const Symbol* cached = name_cache_find(packed);
    SCOPED_TRACE(std::string(name));
    if (!is_valid_symbol_name(name)) {
      EXPECT_EQ(cached, nullptr);
    }
    if (cached == nullptr) continue;
    EXPECT_EQ(cached, s);
    held += 1;
  }
  // SP, KBD, i, sixteen.bytes.xx, END and x were used after '@'.
  EXPECT_EQ(held, 6u);
}

// The table both caches of the pass keep: each key finds its own value,
// among keys that share their place and one of their two words, until the
// probes run out.
TEST(PackedTable, KeysFindTheirOwnSlots) {
  constexpr int BITS = 4;
  PackedSlot slots[size_t{1} << BITS];
  const PackedTable table{slots, BITS};
  packed_table_clear(table);
  // Keys that begin their probes at the last slot, so that the probes
  // wrap around to the first: short ones, whose high words are 0, and
  // long ones, whose low words are all "sixteen.".
  const size_t last = (size_t{1} << BITS) - 1;
  std::vector<std::string> short_keys, long_keys;
  for (int i = 0; short_keys.size() < PACKED_PROBES + 1; ++i) {
    const std::string name = "n" + std::to_string(i);
    if (packed_table_place(table, packed_key(name)) == last)
      short_keys.push_back(name);
  }
  for (int i = 0; long_keys.size() < 2; ++i) {
    const std::string name = "sixteen." + std::to_string(i);
    if (packed_table_place(table, packed_key(name)) == last)
      long_keys.push_back(name);
  }
  const std::vector<std::string> keys = {short_keys[0], long_keys[0],
                                         short_keys[1], long_keys[1],
                                         short_keys[2], "sixteen.bytes.xa"};
  for (size_t i = 0; i < keys.size(); ++i) {
    PackedSlot* slot = packed_table_slot(table, packed_key(keys[i]));
    ASSERT_NE(slot, nullptr) << keys[i];
    ASSERT_TRUE(packed_slot_free(slot)) << keys[i];
    slot->key = packed_key(keys[i]);
    slot->value.word = static_cast<int>(i);
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    const PackedSlot* slot = packed_table_slot(table, packed_key(keys[i]));
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(packed_slot_free(slot));
    EXPECT_EQ(slot->value.word, static_cast<int>(i));
  }
  for (const char* absent : {"sixteen.bytes.xb", "sixteen.", "n"}) {
    const PackedSlot* slot = packed_table_slot(table, packed_key(absent));
    EXPECT_TRUE(slot == nullptr || packed_slot_free(slot)) << absent;
  }
  // A place whose probes are all taken has no slot for one more key.
  packed_table_clear(table);
  for (size_t i = 0; i < PACKED_PROBES; ++i) {
    PackedSlot* slot = packed_table_slot(table, packed_key(short_keys[i]));
    ASSERT_NE(slot, nullptr);
    slot->key = packed_key(short_keys[i]);
  }
  EXPECT_EQ(packed_table_slot(table, packed_key(short_keys[PACKED_PROBES])),
            nullptr);
}

}  // namespace
